// Saves in progress noted in the machine folder, and what a killed process
// left of them removed by the next start.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/HostTempFolder.h"
#include "platform/dos/AtomicReplace.h"
#include "platform/dos/PendingSaves.h"

namespace corvane::testing {
namespace {

std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> entries;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    entries.push_back(entry.path());
  }
  return entries;
}

HeldFile Held(const std::filesystem::path& file) {
  HeldFile held;
  EXPECT_EQ(HoldHostFile(file, true, held), 0);
  return held;
}

class PendingSavesTest : public ::testing::Test {
 protected:
  void TearDown() override { PendingSaves::Use(std::nullopt); }
  HostTempFolder temp;
  std::filesystem::path machine = temp.MakeFolder("m");
  std::filesystem::path drive = temp.MakeFolder("far/away");  // a drive anywhere on the host
  std::filesystem::path pending = machine / kPendingSavesFolder;
};

TEST_F(PendingSavesTest, ASaveIsNotedWhileItsTemporaryFileExists) {
  PendingSaves::Scope scope(machine);
  std::filesystem::path target = drive / "AUTOEXEC.BAT";
  Replacement save;
  ASSERT_EQ(save.Begin(Held(target)), 0);
  const std::filesystem::path temporary = save.temporaryPath();
  EXPECT_TRUE(std::filesystem::exists(temporary));
  const auto notes = Entries(pending);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].filename(), temporary.filename());
  EXPECT_EQ(HostTempFolder::ReadFile(notes[0]), temporary.string());
  ASSERT_EQ(save.Write("PATH C:\\DOS\r\n"), 0);
  ASSERT_EQ(save.Finish(), 0);
  EXPECT_TRUE(Entries(pending).empty());

  ASSERT_EQ(save.Begin(Held(target)), 0);
  save.Abandon();
  EXPECT_TRUE(Entries(pending).empty());
}

TEST_F(PendingSavesTest, WhatAKilledSaveLeftIsRemovedAndNothingElse) {
  const std::filesystem::path target = drive / "AUTOEXEC.BAT";
  fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PendingSaves::Use(machine);
    Replacement save;
    if (save.Begin(Held(target)) != 0) ::_exit(1);
    save.Write("half");
    ::_exit(0);  // killed in the middle of its save
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(Entries(drive).size(), 1u);  // the temporary file
  ASSERT_EQ(Entries(pending).size(), 1u);

  // A save of a live process stays, and a note naming another file removes
  // nothing but itself.
  PendingSaves::Use(machine);
  Replacement save;
  ASSERT_EQ(save.Begin(Held(target)), 0);
  const std::filesystem::path temporary = save.temporaryPath();
  const auto keep = temp.WriteFile("far/away/keep.txt", "mine");
  temp.WriteFile("m/pending/.x." + std::to_string(child) + ".1.0.tmp", keep.string());

  EXPECT_EQ(PendingSaves::CleanUp(machine), 1u);
  EXPECT_TRUE(std::filesystem::exists(temporary));
  EXPECT_TRUE(std::filesystem::exists(keep));
  EXPECT_EQ(Entries(pending).size(), 1u);  // the live save's note
  EXPECT_EQ(Entries(drive).size(), 2u);    // the live temporary file and keep.txt
  save.Abandon();
}

TEST_F(PendingSavesTest, ASaveFoundByNameIsNotNotedAndItsNameTellsItsProcess) {
  PendingSaves::Scope scope(machine);
  Replacement save;
  ASSERT_EQ(save.Begin(Held(drive / "corvane.journal"), Replacement::Finding::ByName), 0);
  EXPECT_TRUE(Entries(pending).empty());
  const std::string name = save.temporaryPath().filename().string();
  EXPECT_EQ(Replacement::TemporaryOf(name, "corvane.journal"), ::getpid());
  save.Abandon();
  EXPECT_TRUE(Entries(drive).empty());

  struct Case {
    std::string_view name, target;
    std::optional<long> pid;
  };
  const Case cases[] = {
      {".corvane.journal.12.34.0.tmp", "corvane.journal", 12},
      {".corvane.journal.2.12.34.0.tmp", "corvane.journal.2", 12},
      {".corvane.journal.2.12.34.0.tmp", "corvane.journal", std::nullopt},  // the other slot's
      {".corvane.journal.12.34.tmp", "corvane.journal", std::nullopt},
      {".corvane.journal.12.x.0.tmp", "corvane.journal", std::nullopt},
      {".corvane.journal.12.34.0.tmp.old", "corvane.journal", std::nullopt},
      {"corvane.journal.12.34.0.tmp", "corvane.journal", std::nullopt},
      {".corvane.journalx.12.34.0.tmp", "corvane.journal", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Replacement::TemporaryOf(c.name, c.target), c.pid) << c.name;
}

}  // namespace
}  // namespace corvane::testing
