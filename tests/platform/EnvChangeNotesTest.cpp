/*
 * Checks the record of environment changes, which is kept in two places: a counter in the machine
 * image and a file of notes in a folder. NoteEnvChange raises the counter and adds a note carrying
 * the new count, and ReadEnvChangeNotes returns the notes above a given count, oldest first. The
 * tests also cover damaged lines and the limits on the number of notes, their text and the file
 * size.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/machine/folder/EnvChangeNotes.h"
#include "platform/machine/image/MachineImage.h"
#include "support/TempFolder.h"

namespace corvane {
namespace {

using testing::TempFolder;

TEST(EnvChangeNotesTest, EachNoteBumpsTheCounterAndIsReadBackAfterTheCountGiven) {
  TempFolder folder{"corvane-notes"};
  auto image = MachineImage::CreateInMemory();
  ASSERT_TRUE(image.ok());
  // An image made before the counter was kept reads 0.
  EXPECT_EQ(image.value().Header().envChangeCount(), 0u);
  NoteEnvChange(image.value(), folder.root(), "corvane-dos", {"PATH"});
  NoteEnvChange(image.value(), folder.root(), "corvane-machine", {});
  EXPECT_EQ(image.value().Header().envChangeCount(), 2u);

  std::vector<EnvChangeNote> notes = ReadEnvChangeNotes(folder.root(), 0);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].count, 1u);
  EXPECT_EQ(notes[0].pid, static_cast<long>(getpid()));
  EXPECT_EQ(notes[0].program, "corvane-dos");
  EXPECT_EQ(notes[0].names, std::vector<std::string>{"PATH"});
  EXPECT_TRUE(notes[1].names.empty());
  // The count given is itself excluded: after 1 only note 2 is left, and after 2 nothing is.
  EXPECT_EQ(ReadEnvChangeNotes(folder.root(), 1).size(), 1u);
  EXPECT_TRUE(ReadEnvChangeNotes(folder.root(), 2).empty());
}

TEST(EnvChangeNotesTest, TheFileKeepsTheNewestNotesAndSkipsLinesThatAreNoNotes) {
  TempFolder folder{"corvane-notes"};
  auto image = MachineImage::CreateInMemory();
  ASSERT_TRUE(image.ok());
  {
    // The inner block closes the stream, so the damaged lines are on disk before the first note is
    // added.
    std::ofstream damaged(folder.root() / kEnvChangeNotesName);
    damaged << "garbage\n1\tx\t0\tp\n\n";
  }
  for (std::size_t i = 0; i < kMaxEnvChangeNotes + 5; ++i)
    NoteEnvChange(image.value(), folder.root(), "corvane-dos\tX", {std::string(200, 'N')});
  std::vector<EnvChangeNote> notes = ReadEnvChangeNotes(folder.root(), 0);
  ASSERT_EQ(notes.size(), kMaxEnvChangeNotes);
  // Counts run from 1 to the maximum plus 5, so dropping the oldest five leaves 6 as the first.
  EXPECT_EQ(notes.front().count, 6u);
  EXPECT_EQ(notes.back().count, kMaxEnvChangeNotes + 5);
  // A tab of a name cannot split the note; long names are cut.
  EXPECT_EQ(notes.back().program, "corvane-dos X");
  EXPECT_EQ(notes.back().names.front().size(), kMaxNoteText);
}

// Notes are appended; the file is rewritten before it grows past its size,
// and a last line cut short (a writer that ended half-way) is dropped then.
TEST(EnvChangeNotesTest, TheFileStaysSmallAndACutLineIsNoNote) {
  TempFolder folder{"corvane-notes"};
  auto image = MachineImage::CreateInMemory();
  ASSERT_TRUE(image.ok());
  const auto file = folder.root() / kEnvChangeNotesName;
  const std::uint32_t total = 1000;
  for (std::uint32_t i = 0; i < total; ++i) {
    NoteEnvChange(image.value(), folder.root(), "corvane-dos", {"PATH", "TEMP"});
    // Checked after each note, because a rewrite shrinks the file again and a single check at the
    // end could miss the peak.
    ASSERT_LE(std::filesystem::file_size(file), kEnvChangeNotesRewriteSize);
  }
  std::vector<EnvChangeNote> notes = ReadEnvChangeNotes(folder.root(), 0);
  ASSERT_EQ(notes.size(), kMaxEnvChangeNotes);
  EXPECT_EQ(notes.front().count, total - kMaxEnvChangeNotes + 1);
  EXPECT_EQ(notes.back().count, total);

  // Ends without a newline, like a write that stopped half-way. Its count of 1001 is above the
  // 1000 asked for next, so only its being cut can keep it out of the result.
  std::ofstream(file, std::ios::app) << total + 1 << "\t1\t0\tcut sh";
  EXPECT_EQ(ReadEnvChangeNotes(folder.root(), total).size(), 0u);
  // The image's counter knows nothing of the cut line, so this note gets 1001 as well. It must
  // start on a line of its own and not be joined to the remains.
  NoteEnvChange(image.value(), folder.root(), "corvane-machine", {});
  notes = ReadEnvChangeNotes(folder.root(), total);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].program, "corvane-machine");
  EXPECT_EQ(ReadEnvChangeNotes(folder.root(), 0).size(), kMaxEnvChangeNotes);
}

}  // namespace
}  // namespace corvane
