// The common Open and Save dialogs' model: browsing the machine's drives and
// the verdict on a name, by the OFN_ flags.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/DosFileSystem.h"
#include "support/TempFolder.h"
#include "ui/dialogs/FileBrowser.h"

namespace corvane {
namespace {

using Names = std::vector<std::string>;

class FileBrowserTest : public ::testing::Test {
 protected:
  FileBrowserTest() {
    folder.WriteFile("c/PTH/DEV.PTH", "C:\\DOS\r\n");
    folder.WriteFile("c/PTH/Long Project Name.pth", "");  // shown by its 8.3 alias
    folder.WriteFile("c/PTH/notes.txt", "");
    folder.WriteFile("c/PTH/LOCKED.PTH", "");
    folder.MakeDir("c/PTH/Sub Folder");
    folder.MakeDir("c/DOS");
    folder.MakeDir("d");
    std::filesystem::permissions(folder.root() / "c/PTH/LOCKED.PTH",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
  }

  static OpenFileName PathFiles(uint32_t flags, std::string initialDir = "C:\\PTH") {
    return {{{"Path Files (*.pth)", "*.pth"}, {"All Files (*.*)", "*.*"}},
            1,
            std::move(initialDir),
            "pth",
            flags};
  }
  static constexpr uint32_t kOpenFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  static constexpr uint32_t kSaveFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;

  testing::TempFolder folder;
  DosFileSystem dos{DriveMap{{'C', folder.root() / "c"}, {'D', folder.root() / "d"}}};
};

TEST_F(FileBrowserTest, StartsInTheInitialFolderWithTheFirstFilter) {
  FileBrowser browser(dos, PathFiles(kOpenFlags), false);
  EXPECT_EQ(browser.folder(), "C:\\PTH");
  EXPECT_EQ(browser.filterIndex(), 1);
  EXPECT_EQ(browser.files(), (Names{"DEV.PTH", "LOCKED.PTH", "LONGPR~1.PTH"}));
  EXPECT_EQ(browser.folders(), (Names{"..", "SUBFOL~1"}));
  EXPECT_EQ(browser.drives(), (Names{"C:", "D:"}));

  browser.SelectFilter(2);
  EXPECT_EQ(browser.files(), (Names{"DEV.PTH", "LOCKED.PTH", "LONGPR~1.PTH", "NOTES.TXT"}));
  browser.SelectFilter(3);
  EXPECT_EQ(browser.filterIndex(), 2);
}

TEST_F(FileBrowserTest, WithoutItsInitialFolderItStartsInTheCurrentOne) {
  FileBrowser browser(dos, PathFiles(kOpenFlags, "C:\\GONE"), false);
  EXPECT_EQ(browser.folder(), "C:\\");
  EXPECT_EQ(browser.folders(), (Names{"DOS", "PTH"}));
}

TEST_F(FileBrowserTest, BrowsesFoldersAndDrives) {
  FileBrowser browser(dos, PathFiles(kOpenFlags), false);
  EXPECT_TRUE(browser.OpenFolder("SUBFOL~1"));
  EXPECT_EQ(browser.folder(), "C:\\PTH\\SUBFOL~1");
  EXPECT_TRUE(browser.OpenFolder(".."));
  EXPECT_TRUE(browser.OpenFolder(".."));
  EXPECT_EQ(browser.folder(), "C:\\");
  EXPECT_FALSE(browser.OpenFolder("NOWHERE"));
  EXPECT_TRUE(browser.SelectDrive('d'));
  EXPECT_EQ(browser.folder(), "D:\\");
  EXPECT_FALSE(browser.SelectDrive('Q'));
}

struct GiveCase {
  bool save;
  const char* typed;
  FileBrowser::Verdict verdict;
  std::string text;  // the path, or the box's text
};

class GiveTest : public FileBrowserTest, public ::testing::WithParamInterface<GiveCase> {};

TEST_P(GiveTest, JudgesTheNameByTheFlags) {
  const GiveCase& c = GetParam();
  FileBrowser browser(dos, PathFiles(c.save ? kSaveFlags : kOpenFlags), c.save);
  FileBrowser::Answer answer = browser.Give(c.typed);
  EXPECT_EQ(answer.verdict, c.verdict) << c.typed;
  if (c.verdict == FileBrowser::Verdict::Accepted) {
    EXPECT_EQ(answer.path, c.text) << c.typed;
  } else {
    EXPECT_EQ(answer.text, c.text) << c.typed;
  }
}

using V = FileBrowser::Verdict;
INSTANTIATE_TEST_SUITE_P(
    Names, GiveTest,
    ::testing::Values(
        GiveCase{false, "dev", V::Accepted, "C:\\PTH\\DEV.PTH"},
        GiveCase{false, " LONGPR~1.PTH ", V::Accepted, "C:\\PTH\\LONGPR~1.PTH"},
        GiveCase{false, "\\PTH\\DEV.PTH", V::Accepted, "C:\\PTH\\DEV.PTH"},
        GiveCase{false, "missing", V::Refused,
                 "C:\\PTH\\MISSING.PTH\nThis file does not exist.\nCheck the name and try again."},
        GiveCase{
            false, "NODIR\\X.PTH", V::Refused,
            "C:\\PTH\\NODIR\\X.PTH\nThis folder does not exist.\nCheck the path and try again."},
        GiveCase{false, "Q:X.PTH", V::Refused, "Q:X.PTH\nThis drive is not on the machine."},
        GiveCase{true, "new", V::Accepted, "C:\\PTH\\NEW.PTH"},
        GiveCase{true, "NODIR\\X.PTH", V::Accepted, "C:\\PTH\\NODIR\\X.PTH"},
        GiveCase{true, "dev.pth", V::Confirm,
                 "C:\\PTH\\DEV.PTH already exists.\nDo you want to replace it?"},
        GiveCase{true, "LOCKED.PTH", V::Refused,
                 "C:\\PTH\\LOCKED.PTH\nThis file is read-only.\nChoose another name."}));

TEST_F(FileBrowserTest, APatternOrAFolderGivenAsTheNameIsBrowsedTo) {
  FileBrowser browser(dos, PathFiles(kOpenFlags), false);
  EXPECT_EQ(browser.Give("*.txt").verdict, V::Stay);
  EXPECT_EQ(browser.pattern(), "*.txt");
  EXPECT_EQ(browser.files(), (Names{"NOTES.TXT"}));
  EXPECT_EQ(browser.Give("SUBFOL~1").verdict, V::Stay);
  EXPECT_EQ(browser.folder(), "C:\\PTH\\SUBFOL~1");
  EXPECT_EQ(browser.Give("C:\\DOS\\*.*").verdict, V::Stay);
  EXPECT_EQ(browser.folder(), "C:\\DOS");
  EXPECT_EQ(browser.Give("").verdict, V::Stay);
}

}  // namespace
}  // namespace corvane
