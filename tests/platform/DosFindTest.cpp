/*
 * Checks directory searches by wildcard pattern and attribute bits over the fixture's folders.
 * FindFirst starts a search and fills a FindState, and FindNext goes on from that same state until
 * it returns false. Each test compares the names in order or the fields of single entries, and the
 * table test also checks the error left at the end.
 */
#include <gtest/gtest.h>

#include "platform/DosDrivesFixture.h"
#include "platform/dos/DosErrors.h"
#include "platform/dos/DosFileSystem.h"

namespace corvane {
namespace {

using DosFindTest = testing::DosDrivesFixture;

// Runs one search to its end. An empty result can mean no match or a path that could not be
// searched; both leave DOS_ENOENT, so callers cannot tell them apart.
std::vector<std::string> FindAll(DosFileSystem& dos, std::string_view pattern, uint8_t attributes) {
  std::vector<std::string> names;
  FindState state;
  FindEntry entry;
  for (bool more = dos.FindFirst(pattern, attributes, state, entry); more;
       more = dos.FindNext(state, entry))
    names.push_back(entry.name);
  return names;
}

using Names = std::vector<std::string>;

TEST_F(DosFindTest, FindsByDosWildcardRulesAndAttributes) {
  struct Case {
    std::string_view pattern;
    uint8_t attributes;
    Names found;
  };
  // The directory bit adds directories to the plain files instead of selecting them alone, and the
  // hidden bit adds hidden entries. "*." takes names without an extension, so FONTS matches and
  // WIN.INI does not. NOTES.TXT follows WORK.PTH because sorting uses the host name "notes.txt",
  // and lower case comes after upper case. A wildcard counts only in the last part of the path, so
  // "C:\W*\*" finds nothing.
  const Case cases[] = {
      {"C:\\PTH\\*.PTH", 0, {"AUTOWIN.PTH", "WORK.PTH"}},
      {"c:\\pth\\*.pth", ATTR_DIRECTORY, {"AUTOWIN.PTH", "WORK.PTH"}},
      {"C:\\PTH\\*", 0, {"AUTOWIN.PTH", "WORK.PTH", "NOTES.TXT"}},
      {"C:\\WINDOWS\\W*", 0, {"WIN.COM", "WIN.INI"}},
      {"C:\\W*", ATTR_DIRECTORY, {"WINDOWS"}},
      {"C:\\WINDOWS\\*",
       ATTR_DIRECTORY,
       {".", "..", "FONTS", "SYSTEM", "SYSTEM.INI", "WIN.COM", "WIN.INI"}},
      {"C:\\WINDOWS\\*.*",
       ATTR_DIRECTORY,
       {".", "..", "FONTS", "SYSTEM", "SYSTEM.INI", "WIN.COM", "WIN.INI"}},
      {"C:\\WINDOWS\\*.*",
       ATTR_DIRECTORY | ATTR_HIDDEN,
       {".", "..", "CACHE~1", "FONTS", "SYSTEM", "SYSTEM.INI", "WIN.COM", "WIN.INI"}},
      {"C:\\WINDOWS\\*", 0, {"SYSTEM.INI", "WIN.COM", "WIN.INI"}},
      {"C:\\WINDOWS\\*.", ATTR_DIRECTORY, {".", "..", "FONTS", "SYSTEM"}},
      {"C:\\WINDOWS\\SYSTEM.*", ATTR_DIRECTORY, {"SYSTEM", "SYSTEM.INI"}},
      {"C:\\WINDOWS\\WIN.???", 0, {"WIN.COM", "WIN.INI"}},
      {"C:\\WINDOWS\\win.ini", 0, {"WIN.INI"}},
      {"C:\\WINDOWS\\.", ATTR_DIRECTORY, {"."}},
      {"C:/WINDOWS/S*", ATTR_DIRECTORY, {"SYSTEM", "SYSTEM.INI"}},
      // A root has no "." and ".."; aliases stand for names that are no 8.3 names.
      {"C:\\*",
       ATTR_DIRECTORY,
       {"AUTOEXEC.BAT", "DOS", "PTH", "PROGRA~1", "TEMP", "UTILS", "WINDOWS", "README.TXT"}},
      {"C:\\P*", ATTR_DIRECTORY, {"PTH", "PROGRA~1"}},
      {"C:\\*.BAT", ATTR_DIRECTORY | ATTR_HIDDEN, {"AUTOEXEC.BAT"}},
      {"C:\\C*", ATTR_DIRECTORY | ATTR_HIDDEN, {"CONFIG~1"}},
      // Nothing found.
      {"C:\\*.XYZ", ATTR_DIRECTORY, {}},
      {"C:\\NOTHERE\\*", ATTR_DIRECTORY, {}},
      {"C:\\W*\\*", ATTR_DIRECTORY, {}},
      {"C:\\AUTOEXEC.BAT\\*", ATTR_DIRECTORY, {}},
      {"Q:\\*", ATTR_DIRECTORY, {}},
      {"E:\\*", ATTR_DIRECTORY, {}},
      {"C:\\WINDOWS\\", ATTR_DIRECTORY, {}},
      {"C:\\*.*.*", ATTR_DIRECTORY, {}},
  };
  DosFileSystem dos = MakeDos();
  for (const Case& c : cases) {
    // Searches that find names also end with DOS_ENOENT, set by the final FindNext. The reset
    // proves that this row's search set it.
    dos.setLastError(0);
    EXPECT_EQ(FindAll(dos, c.pattern, c.attributes), c.found) << c.pattern;
    EXPECT_EQ(dos.lastError(), DOS_ENOENT) << c.pattern;  // the end of every search
  }
}

TEST_F(DosFindTest, TheDirectoryBitTellsDirectoriesFromFiles) {
  DosFileSystem dos = MakeDos();
  FindState state;
  FindEntry entry;
  // A file is found even with the directory bit set, so callers must test the entry's attributes
  // to tell the two apart. Its size is 5, from the content "12345".
  ASSERT_TRUE(dos.FindFirst("C:\\WINDOWS\\WIN.COM", ATTR_DIRECTORY, state, entry));
  EXPECT_EQ(entry.attributes, 0);
  EXPECT_EQ(entry.size, 5u);
  ASSERT_TRUE(dos.FindFirst("C:\\WINDOWS\\SYSTEM", ATTR_DIRECTORY, state, entry));
  EXPECT_EQ(entry.attributes, ATTR_DIRECTORY);
  EXPECT_EQ(entry.size, 0u);
  // The pattern has no wildcard, so its one match has already been given.
  EXPECT_FALSE(dos.FindNext(state, entry));
  EXPECT_FALSE(dos.FindFirst("C:\\WINDOWS\\SYSTEM", 0, state, entry));
}

TEST_F(DosFindTest, RelativePatternsSearchTheCurrentDirectory) {
  DosFileSystem dos = MakeDos();
  ASSERT_TRUE(dos.ChangeDirectory("C:\\PTH"));
  EXPECT_EQ(FindAll(dos, "*.PTH", 0), (Names{"AUTOWIN.PTH", "WORK.PTH"}));
  // Without a backslash after the colon, the search starts in C's current directory, C:\PTH, and
  // not in the root.
  EXPECT_EQ(FindAll(dos, "c:*.pth", 0), (Names{"AUTOWIN.PTH", "WORK.PTH"}));
  EXPECT_EQ(FindAll(dos, "..\\W*", ATTR_DIRECTORY), (Names{"WINDOWS"}));
}

}  // namespace
}  // namespace corvane
