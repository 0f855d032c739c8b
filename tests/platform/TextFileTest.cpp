#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/DosDrivesFixture.h"
#include "platform/HostTempFolder.h"
#include "platform/dos/DosErrors.h"
#include "platform/dos/TextFile.h"

namespace corvane {
namespace {

using testing::HostTempFolder;
using Lines = std::vector<std::string>;

Lines ReadAll(const std::filesystem::path& file, std::size_t maxChars) {
  Lines lines;
  auto reader = DosTextReader::OpenHost(file);
  EXPECT_TRUE(reader);
  if (!reader) return lines;
  std::string line;
  while (reader->ReadLine(line, maxChars)) lines.push_back(line);
  EXPECT_FALSE(reader->Failed());
  return lines;
}

// Names in a folder, to see that no temporary file is left behind.
std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DosTextReader, TakesCrLfOrLfAsALineEndAndStopsAtCtrlZ) {
  struct Case {
    std::string_view bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a\n", "b\n"}},
      {"a\nb", {"a\n", "b"}},
      {"a\r\n\r\nb\n", {"a\n", "\n", "b\n"}},
      {"a\rb\r\n", {"a\rb\n"}},  // a lone CR is a byte of the line
      {"a\r\r\n", {"a\r\n"}},
      {"a\r", {"a\r"}},
      {"a\r\n\x1A"
       "b\r\n",
       {"a\n"}},
      {"ab\x1A\r\n", {"ab"}},
      {"\x1A", {}},
      {"", {}},
      {std::string_view("a\0b\n", 4), {std::string("a\0b\n", 4)}},
  };
  HostTempFolder temp;
  for (const Case& c : cases) {
    auto file = temp.WriteFile("T.TXT", c.bytes);
    EXPECT_EQ(ReadAll(file, 255), c.lines) << c.bytes;
  }
}

TEST(DosTextReader, GivesTheRestOfALongLineAsTheNextLine) {
  struct Case {
    std::string_view bytes;
    std::size_t maxChars;
    Lines lines;
  };
  // Line ends and lone CRs where the reader's 4096-byte buffer ends: the
  // CR LF at 4095 and 4096, the lone CR at 8191.
  const std::string first(4095, 'a');
  const std::string second(4092, 'a');
  const std::string acrossEnd = first + "\r\nb\r" + second + "\rc";
  const Case cases[] = {
      {acrossEnd, 5000, {first + "\n", "b\r" + second + "\rc"}},
      {"abcdefghij\r\nk\r\n", 4, {"abcd", "efgh", "ij\n", "k\n"}},
      {"abcd\r\n", 4, {"abcd", "\n"}},
      {"abc\r\n", 4, {"abc\n"}},
      {"abcdefgh", 4, {"abcd", "efgh"}},
      {"abc\r\n", 0, {}},
  };
  HostTempFolder temp;
  for (const Case& c : cases) {
    auto file = temp.WriteFile("T.TXT", c.bytes);
    EXPECT_EQ(ReadAll(file, c.maxChars), c.lines) << c.bytes << " " << c.maxChars;
  }
}

using DosTextFileTest = testing::DosDrivesFixture;

TEST_F(DosTextFileTest, OpensDosNamesAndReportsWhyNot) {
  DosFileSystem dos = MakeDos();
  ASSERT_TRUE(dos.ChangeDirectory("C:\\PTH"));
  auto reader = DosTextReader::Open(dos, "autowin.pth");
  ASSERT_TRUE(reader);
  std::string line;
  ASSERT_TRUE(reader->ReadLine(line, 255));
  EXPECT_EQ(line, "C:\\DOS\n");

  struct Case {
    std::string_view dosName;
    int error;
  };
  const Case cases[] = {
      {"NOTHERE.PTH", DOS_ENOENT},
      {"Q:\\X.PTH", DOS_ENOENT},
      {"C:\\NOTHERE\\X.PTH", DOS_ENOENT},
      {"C:\\WINDOWS", DOS_EACCES},  // a folder is no file
  };
  for (const Case& c : cases) {
    dos.setLastError(0);
    EXPECT_FALSE(DosTextReader::Open(dos, c.dosName)) << c.dosName;
    EXPECT_EQ(dos.lastError(), c.error) << c.dosName;
  }
}

TEST_F(DosTextFileTest, WritesCrLfLineEndsThatReadBack) {
  DosFileSystem dos = MakeDos();
  {
    auto writer = DosTextWriter::Create(dos, "c:\\pth\\saved.pth");
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->Write("C:\\DOS\n"));
    EXPECT_TRUE(writer->Write("C:\\WINDOWS\nC:\\TEMP"));
    EXPECT_TRUE(writer->Write("\n\n"));
    EXPECT_TRUE(writer->Commit());
    EXPECT_FALSE(writer->Write("late\n"));
    EXPECT_FALSE(writer->Commit());
  }
  auto file = temp_.path() / "drive_c/PTH/SAVED.PTH";
  EXPECT_EQ(HostTempFolder::ReadFile(file), "C:\\DOS\r\nC:\\WINDOWS\r\nC:\\TEMP\r\n\r\n");
  EXPECT_EQ(ReadAll(file, 255), (Lines{"C:\\DOS\n", "C:\\WINDOWS\n", "C:\\TEMP\n", "\n"}));
}

TEST_F(DosTextFileTest, CreateReportsAFolderThatIsMissing) {
  DosFileSystem dos = MakeDos();
  for (std::string_view name : {"C:\\MISSING\\X.PTH", "Q:\\X.PTH", "C:\\PTH\\A+B.PTH"}) {
    dos.setLastError(0);
    EXPECT_FALSE(DosTextWriter::Create(dos, name)) << name;
    EXPECT_EQ(dos.lastError(), DOS_ENOENT) << name;
  }
  dos.setLastError(0);
  EXPECT_FALSE(DosTextWriter::Create(dos, "C:\\WINDOWS"));
  EXPECT_EQ(dos.lastError(), DOS_EACCES);
}

TEST(DosTextWriter, ReplacesTheOldFileOnlyAtCommit) {
  HostTempFolder temp;
  auto file = temp.WriteFile("OLD.PTH", "old\r\n");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  {
    auto writer = DosTextWriter::CreateHost(file);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Write("new\n"));
    EXPECT_EQ(HostTempFolder::ReadFile(file), "old\r\n");
    DosTextWriter moved = std::move(*writer);
    ASSERT_TRUE(moved.Commit());
  }
  EXPECT_EQ(HostTempFolder::ReadFile(file), "new\r\n");
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::group_read);
  EXPECT_EQ(FolderNames(temp.path()), (std::vector<std::string>{"OLD.PTH"}));
}

TEST(DosTextWriter, WithoutCommitTheOldFileStaysAndNothingIsLeft) {
  HostTempFolder temp;
  auto file = temp.WriteFile("OLD.PTH", "old\r\n");
  {
    auto writer = DosTextWriter::CreateHost(file);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Write("half"));
  }
  EXPECT_EQ(HostTempFolder::ReadFile(file), "old\r\n");
  EXPECT_EQ(FolderNames(temp.path()), (std::vector<std::string>{"OLD.PTH"}));
}

TEST(DosTextWriter, WritesThroughASymbolicLinkToItsTarget) {
  HostTempFolder temp;
  auto file = temp.WriteFile("REAL.PTH", "old\r\n");
  auto link = temp.path() / "LINK.PTH";
  std::filesystem::create_symlink(file, link);
  auto writer = DosTextWriter::CreateHost(link);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->Write("new\n"));
  ASSERT_TRUE(writer->Commit());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(HostTempFolder::ReadFile(file), "new\r\n");
}

// A FIFO would wait for its other end, a device never ends or takes what is
// written in place: neither is read or written, and nothing waits.
TEST(TextFiles, WhatIsNoRegularFileIsRefusedAtOnce) {
  HostTempFolder temp;
  const std::filesystem::path fifo = temp.path() / "FIFO.PTH";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  DosFileSystem dos(DriveMap{{'C', temp.path()}});
  for (const std::filesystem::path& file : {fifo, std::filesystem::path("/dev/null")}) {
    SCOPED_TRACE(file.string());
    EXPECT_FALSE(DosTextReader::OpenHost(file));
    EXPECT_EQ(errno, EACCES);
    EXPECT_FALSE(DosTextWriter::CreateHost(file));
    EXPECT_EQ(errno, EACCES);
  }
  EXPECT_FALSE(DosTextReader::Open(dos, "C:\\FIFO.PTH"));
  EXPECT_EQ(dos.lastError(), DOS_EACCES);
  EXPECT_FALSE(DosTextWriter::Create(dos, "C:\\FIFO.PTH"));
  EXPECT_EQ(dos.lastError(), DOS_EACCES);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(FolderNames(temp.path()), (std::vector<std::string>{"FIFO.PTH"}));
}

// Limits the size of files this process may write, so that a write fails
// even for root; the signal that limit raises is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit old_{};
  void (*oldSignal_)(int) = nullptr;
};

TEST(DosTextWriter, AFailedWriteLeavesTheOldFileWhole) {
  HostTempFolder temp;
  auto file = temp.WriteFile("OLD.PTH", "old\r\n");
  std::string text(64 * 1024, 'x');
  bool committed = true;
  {
    FileSizeLimit limit(4096);
    auto writer = DosTextWriter::CreateHost(file);
    ASSERT_TRUE(writer);
    bool written = writer->Write(text) && writer->Write("\n");
    committed = writer->Commit();
    EXPECT_FALSE(written && committed);
  }
  EXPECT_FALSE(committed);
  EXPECT_EQ(HostTempFolder::ReadFile(file), "old\r\n");
  EXPECT_EQ(FolderNames(temp.path()), (std::vector<std::string>{"OLD.PTH"}));
}

// A file that shows the read-only attribute is refused as DOS refuses it,
// for root too, rather than replaced by the rename.
TEST_F(DosTextFileTest, AReadOnlyFileIsNotReplaced) {
  auto file = temp_.WriteFile("drive_c/PTH/LOCKED.PTH", "old\r\n");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  DosFileSystem dos = MakeDos();
  ASSERT_EQ(dos.GetFileAttributes("C:\\PTH\\LOCKED.PTH"), ATTR_READONLY);
  EXPECT_FALSE(DosTextWriter::Create(dos, "C:\\PTH\\LOCKED.PTH"));
  EXPECT_EQ(dos.lastError(), DOS_EACCES);
  errno = 0;
  EXPECT_FALSE(DosTextWriter::CreateHost(file));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(HostTempFolder::ReadFile(file), "old\r\n");
  EXPECT_EQ(FolderNames(file.parent_path()),
            (std::vector<std::string>{"AUTOWIN.PTH", "LOCKED.PTH", "WORK.PTH", "notes.txt"}));
}

TEST(DosTextWriter, AReadOnlyFolderRefusesTheFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  HostTempFolder temp;
  auto folder = temp.MakeFolder("RO");
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  errno = 0;
  EXPECT_FALSE(DosTextWriter::CreateHost(folder / "X.PTH"));
  EXPECT_EQ(errno, EACCES);
}

}  // namespace
}  // namespace corvane
