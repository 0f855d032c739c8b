#include <gtest/gtest.h>

#include "platform/HostTempFolder.h"
#include "platform/text/Profile.h"

namespace corvane {
namespace {

using testing::HostTempFolder;

// A file written by hand: comments, blank lines, odd spacing, another section
// before and after, CR LF line ends.
constexpr std::string_view kHandWritten =
    "; settings of the path manager\r\n"
    "[Other]\r\n"
    "Key=other value\r\n"
    "\r\n"
    "  [ Corvane ]  \r\n"
    "; the default directory\r\n"
    "DefaultDirectory = C:\\PTH  \r\n"
    "undobuffer=10\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "NoEquals line\r\n"
    ";Invalid=OFF\r\n"
    "\r\n"
    "[Last]\r\n"
    "Invalid=last";

class ProfileTest : public ::testing::Test {
 protected:
  std::filesystem::path Ini(std::string_view bytes) {
    return temp_.WriteFile("quillon.ini", bytes);
  }
  HostTempFolder temp_;
};

TEST_F(ProfileTest, NamesAreComparedWithoutCaseAndTrimmed) {
  auto file = Ini(kHandWritten);
  struct Case {
    std::string_view section, key, value;
  };
  const Case cases[] = {
      {"Corvane", "DefaultDirectory", "C:\\PTH"},
      {"CORVANE", "defaultdirectory", "C:\\PTH"},
      {" corvane ", " DefaultDirectory\t", "C:\\PTH"},
      {"Corvane", "UndoBuffer", "10"},
      {"Corvane", "Quoted", "  spaced  "},  // matching quotes are taken off
      {"Corvane", "Invalid", "(default)"},  // commented out
      {"Corvane", "Key", "(default)"},      // in another section
      {"Corvane", "NoEquals line", "(default)"},
      {"Other", "KEY", "other value"},
      {"Last", "Invalid", "last"},
      {"Missing", "Key", "(default)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "(default)", 127, file), c.value)
        << c.section << "/" << c.key;
}

// A section's settings are those its look-ups find: keys as spelled, values
// trimmed and unquoted, comments and lines without '=' left out, and only
// the first section of the name read.
TEST_F(ProfileTest, ASectionsSettingsAreWhatItsLookUpsRead) {
  ProfileFile profile(Ini(std::string(kHandWritten) + "\r\n[corvane]\r\nLater=1\r\n"));
  const auto settings = profile.SectionSettings(" CORVANE ");
  ASSERT_EQ(settings.size(), 3u);
  const std::pair<std::string_view, std::string_view> expected[] = {
      {"DefaultDirectory", "C:\\PTH"}, {"undobuffer", "10"}, {"Quoted", "  spaced  "}};
  for (std::size_t i = 0; i < settings.size(); ++i) {
    EXPECT_EQ(settings[i].key, expected[i].first);
    EXPECT_EQ(settings[i].value, expected[i].second);
  }
  EXPECT_TRUE(profile.SectionSettings("Missing").empty());
  EXPECT_TRUE(ProfileFile(temp_.path() / "none.ini").SectionSettings("Corvane").empty());
}

TEST_F(ProfileTest, ValuesAndDefaultsAreCutToTheRoom) {
  auto file = Ini("[Corvane]\r\nStartupMode=Minimized\r\n");
  EXPECT_EQ(GetPrivateProfileString("Corvane", "StartupMode", "Normal", 4, file), "Mini");
  EXPECT_EQ(GetPrivateProfileString("Corvane", "Missing", "Normal", 4, file), "Norm");
  EXPECT_EQ(GetPrivateProfileString("Corvane", "StartupMode", "", 0, file), "");
  EXPECT_EQ(GetPrivateProfileString("Corvane", "X", "Normal", 4, temp_.path() / "none.ini"),
            "Norm");
}

TEST_F(ProfileTest, IntegersAreTheLeadingDigits) {
  auto file = Ini("[Corvane]\r\nA=42\r\nB= 7x\r\nC=abc\r\nD=\r\nE=-5\r\nF=+8\r\nG=4294967297\r\n");
  struct Case {
    std::string_view key;
    int value;
  };
  const Case cases[] = {{"A", 42}, {"B", 7}, {"C", 0}, {"D", 0},
                        {"E", -5}, {"F", 8}, {"G", 1}, {"Missing", 99}};
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileInt("Corvane", c.key, 99, file), c.value) << c.key;
  EXPECT_EQ(GetPrivateProfileInt("Corvane", "A", 5, temp_.path() / "none.ini"), 5);
}

TEST_F(ProfileTest, ReplacingAValueKeepsEveryOtherByte) {
  auto file = Ini(kHandWritten);
  ASSERT_TRUE(WritePrivateProfileString("corvane", "DEFAULTDIRECTORY", "D:\\PATHS", file));
  ASSERT_TRUE(WritePrivateProfileString("Last", "Invalid", "ON", file));
  std::string expected(kHandWritten);
  expected.replace(expected.find("DefaultDirectory = C:\\PTH  "), 27, "DefaultDirectory=D:\\PATHS");
  expected.replace(expected.find("Invalid=last"), 12, "Invalid=ON");
  EXPECT_EQ(HostTempFolder::ReadFile(file), expected);
  EXPECT_EQ(GetPrivateProfileString("Corvane", "DefaultDirectory", "", 127, file), "D:\\PATHS");
}

TEST_F(ProfileTest, ANewKeyGoesAtTheEndOfItsSection) {
  auto file = Ini("[Corvane]\r\nA=1\r\n\r\n[Other]\r\nB=2\r\n");
  ASSERT_TRUE(WritePrivateProfileString("Corvane", "New", "x", file));
  EXPECT_EQ(HostTempFolder::ReadFile(file), "[Corvane]\r\nA=1\r\nNew=x\r\n\r\n[Other]\r\nB=2\r\n");
}

TEST_F(ProfileTest, ANewKeyAfterALastLineWithoutLineEnd) {
  auto file = Ini("[Corvane]\r\nA=1");
  ASSERT_TRUE(WritePrivateProfileString("Corvane", "B", "2", file));
  EXPECT_EQ(HostTempFolder::ReadFile(file), "[Corvane]\r\nA=1\r\nB=2\r\n");
}

TEST_F(ProfileTest, ANewSectionIsAppendedAtTheEnd) {
  auto file = Ini(kHandWritten);
  ASSERT_TRUE(WritePrivateProfileString("Added", "Key", "value", file));
  EXPECT_EQ(HostTempFolder::ReadFile(file),
            std::string(kHandWritten) + "\r\n\r\n[Added]\r\nKey=value\r\n");
}

TEST_F(ProfileTest, AMissingFileIsCreated) {
  auto file = temp_.path() / "new.ini";
  ASSERT_TRUE(WritePrivateProfileString(" Corvane ", "Editor ", "NOTEPAD", file));
  ASSERT_TRUE(WritePrivateProfileString("Corvane", "Invalid", "ON", file));
  EXPECT_EQ(HostTempFolder::ReadFile(file), "[Corvane]\r\nEditor=NOTEPAD\r\nInvalid=ON\r\n");
}

TEST_F(ProfileTest, AnLfFileStaysLf) {
  auto file = Ini("[Corvane]\nA=1\n");
  ASSERT_TRUE(WritePrivateProfileString("Corvane", "A", "2", file));
  ASSERT_TRUE(WritePrivateProfileString("Corvane", "B", "3", file));
  ASSERT_TRUE(WritePrivateProfileString("Other", "C", "4", file));
  EXPECT_EQ(HostTempFolder::ReadFile(file), "[Corvane]\nA=2\nB=3\n\n[Other]\nC=4\n");
}

TEST_F(ProfileTest, RefusesTextsThatWouldBreakTheFile) {
  auto file = Ini(kHandWritten);
  struct Case {
    std::string_view section, key, value;
  };
  const Case cases[] = {
      {"Corvane", "A", "two\r\nlines"},
      {"Corvane", "A=B", "x"},
      {"Cor]vane", "A", "x"},
      {"", "A", "x"},
      {"Corvane", "", "x"},
      {"Corvane", ";A", "x"},
      {"Cor\nvane", "A", "x"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file)) << c.key;
  EXPECT_EQ(HostTempFolder::ReadFile(file), kHandWritten);
}

TEST_F(ProfileTest, AReadOnlyFileIsNotWritten) {
  auto file = Ini("[Corvane]\r\nA=1\r\n");
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_FALSE(WritePrivateProfileString("Corvane", "A", "2", file));
  EXPECT_EQ(HostTempFolder::ReadFile(file), "[Corvane]\r\nA=1\r\n");
  EXPECT_EQ(GetPrivateProfileString("Corvane", "A", "", 9, file), "1");
}

// A file far larger than any profile is neither read whole nor replaced.
TEST_F(ProfileTest, AHugeFileIsNoProfile) {
  std::string bytes = "[Corvane]\r\nA=1\r\n" + std::string(2 * 1024 * 1024, ';');
  auto file = Ini(bytes);
  EXPECT_EQ(GetPrivateProfileString("Corvane", "A", "default", 9, file), "default");
  EXPECT_EQ(GetPrivateProfileInt("Corvane", "A", 5, file), 5);
  EXPECT_FALSE(WritePrivateProfileString("Corvane", "A", "2", file));
  EXPECT_EQ(std::filesystem::file_size(file), bytes.size());
}

TEST_F(ProfileTest, AFailedWriteIsReported) {
  EXPECT_FALSE(WritePrivateProfileString("Corvane", "A", "1", temp_.path() / "no/dir.ini"));
  EXPECT_FALSE(WritePrivateProfileString("Corvane", "A", "1", temp_.path()));
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(WritePrivateProfileString("Corvane", "A", "1", "/dev/full"));
    EXPECT_EQ(GetPrivateProfileString("Corvane", "A", "none", 9, "/dev/full"), "none");
  }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

struct ::timespec AnHourLater() {
  struct ::timespec now = HostClockNow();
  now.tv_sec += 3600;
  return now;
}

class ProfileFileTest : public ::testing::Test {
 protected:
  std::filesystem::path Ini(std::string_view bytes) {
    return temp_.WriteFile("machine.ini", bytes);
  }
  HostTempFolder temp_;
};

TEST_F(ProfileFileTest, OneReadServesEveryLookUpAndAnUnchangedFilesWrite) {
  auto file = Ini(kHandWritten);
  ProfileFile profile(file, AnHourLater);
  EXPECT_EQ(profile.GetString("corvane", "DefaultDirectory", "", 127), "C:\\PTH");
  EXPECT_EQ(profile.GetInt("Corvane", "UndoBuffer", 0), 10);
  EXPECT_EQ(profile.GetString("Missing", "Key", "(default)", 127), "(default)");
  ASSERT_TRUE(profile.WriteString("Corvane", "UndoBuffer", "10"));  // as it is: no write
  ASSERT_TRUE(profile.WriteString("Corvane", "UndoBuffer", "20"));
  EXPECT_EQ(profile.reads(), 1u);
  // The copy is the file as written.
  EXPECT_EQ(profile.GetInt("Corvane", "UndoBuffer", 0), 20);
  EXPECT_EQ(GetPrivateProfileInt("Corvane", "UndoBuffer", 0, file), 20);
}

// A profile that is a link is read, and written, through it: its target
// (reached through a chain of links too) is the file; a link that leads
// nowhere is a file that is not there.
TEST_F(ProfileFileTest, ALinkIsReadAndWrittenThroughToItsTarget) {
  auto target = Ini("[Corvane]\r\nA=1\r\n");
  const auto link = temp_.root() / "link.ini";
  const auto chained = temp_.root() / "chained.ini";
  std::filesystem::create_symlink(target, link);
  std::filesystem::create_symlink(link, chained);
  for (const auto& name : {link, chained}) {
    ProfileFile profile(name, AnHourLater);
    EXPECT_EQ(profile.problem(), 0);
    EXPECT_EQ(profile.GetInt("Corvane", "A", 0), 1);
  }
  ProfileFile profile(link, AnHourLater);
  ASSERT_TRUE(profile.WriteString("Corvane", "B", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(GetPrivateProfileInt("Corvane", "B", 0, target), 2);

  const auto dangling = temp_.root() / "dangling.ini";
  std::filesystem::create_symlink(temp_.root() / "none.ini", dangling);
  const ProfileFile missing(dangling, AnHourLater);
  EXPECT_EQ(missing.problem(), 0);
  EXPECT_EQ(missing.GetInt("Corvane", "A", 7), 7);
}

TEST_F(ProfileFileTest, AWriteKeepsWhatAnotherProgramWroteSince) {
  auto file = Ini("[Corvane]\r\nA=1\r\n");
  ProfileFile profile(file, AnHourLater);
  ASSERT_EQ(profile.GetString("Corvane", "A", "", 9), "1");
  ASSERT_TRUE(WritePrivateProfileString("Other", "B", "2", file));
  ASSERT_TRUE(profile.WriteString("Corvane", "A", "3"));
  EXPECT_EQ(HostTempFolder::ReadFile(file), "[Corvane]\r\nA=3\r\n\r\n[Other]\r\nB=2\r\n");
  EXPECT_EQ(profile.reads(), 2u);
}

TEST_F(ProfileFileTest, AReadInTheTickOfTheFilesLastChangeIsReadAgainBeforeAWrite) {
  auto file = Ini("[Corvane]\r\nA=1\r\n");
  static struct ::stat info;
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  ProfileFile profile(file, [] { return info.st_mtim; });
  ASSERT_TRUE(profile.WriteString("Corvane", "A", "2"));
  EXPECT_EQ(profile.reads(), 2u);
}

TEST_F(ProfileFileTest, SeveralKeysAreOneWriteAndARefusedKeyLeavesTheOthersWritten) {
  auto file = Ini("[Corvane]\r\nA=1\r\n");
  ProfileFile profile(file, AnHourLater);
  const ProfileFile::Entry entries[] = {{"Corvane", "A", "2"},
                                        {"Corvane", "B=", "refused"},
                                        {"Corvane", "C", "3"},
                                        {"New", "D", "4"}};
  EXPECT_FALSE(profile.WriteStrings(entries));
  EXPECT_EQ(HostTempFolder::ReadFile(file), "[Corvane]\r\nA=2\r\nC=3\r\n\r\n[New]\r\nD=4\r\n");
  EXPECT_EQ(profile.reads(), 1u);
  // What the file holds already is not written again.
  const ProfileFile::Entry same[] = {{"Corvane", "A", "2"}, {"New", "D", "4"}};
  EXPECT_TRUE(profile.WriteStrings(same));
}

TEST_F(ProfileFileTest, OnlyRefusedKeysMakeNoFile) {
  const std::filesystem::path file = temp_.path() / "missing.ini";
  ProfileFile profile(file, AnHourLater);
  const ProfileFile::Entry refused[] = {{"Corvane", "", "1"}, {"Corvane", "A", "two\nlines"}};
  EXPECT_FALSE(profile.WriteStrings(refused));
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace corvane
