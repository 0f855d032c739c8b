#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/Profile.h"
#include "settings/SettingsStore.h"
#include "support/TempFolder.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// A temporary folder as drive C, with C:\PTH and C:\WINDOWS, and the
// settings file in C:\WINDOWS.
class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest()
      : folder_("corvane-settings"),
        root_(folder_.root()),
        driveC_(root_ / "drive_c"),
        profile_(driveC_ / "WINDOWS" / "quillon.ini") {
    fs::create_directories(driveC_ / "PTH");
    fs::create_directories(driveC_ / "WINDOWS");
  }

  void WriteProfile(const std::string& body) {
    std::ofstream(profile_, std::ios::binary) << "[Corvane]\r\n" << body;
  }
  std::string Stored(std::string_view key) {
    return GetPrivateProfileString(kSettingsSection, key, "<missing>", 255, profile_);
  }
  // The keys of the settings file, in the order in which they stand.
  std::vector<std::string> StoredKeys() {
    std::ifstream in(profile_, std::ios::binary);
    std::vector<std::string> keys;
    std::string line;
    while (std::getline(in, line)) {
      std::size_t eq = line.find('=');
      if (eq != std::string::npos) keys.push_back(line.substr(0, eq));
    }
    return keys;
  }
  SettingsStore Load() {
    SettingsStore settings;
    problem_ = LoadSettings(settings, profile_, "/opt/corvane/share/corvane/Corvane.hlp");
    return settings;
  }

  std::optional<std::string> problem_;  // of the last Load
  corvane::testing::TempFolder folder_;
  fs::path root_;
  fs::path driveC_;
  fs::path profile_;
};

const std::vector<std::string> kEditableKeys = {
    "DefaultDirectory", "AutowinPth", "Editor",      "LowerCase", "UndoBuffer",
    "Invalid",          "Redundant",  "ExitWarning", "PathStyle", "StartupMode"};

TEST_F(SettingsFileTest, AMissingFileIsCreatedWithTheTenKeysAndTheirDefaults) {
  SettingsStore settings = Load();
  EXPECT_EQ(StoredKeys(), kEditableKeys);
  EXPECT_EQ(Stored("DefaultDirectory"), "C:\\PTH");
  EXPECT_EQ(Stored("AutowinPth"), "INSERT");
  EXPECT_EQ(Stored("Editor"), "NOTEPAD");
  EXPECT_EQ(Stored("LowerCase"), "OFF");
  EXPECT_EQ(Stored("UndoBuffer"), "10");
  EXPECT_EQ(Stored("Invalid"), "ON");
  EXPECT_EQ(Stored("Redundant"), "ON");
  EXPECT_EQ(Stored("ExitWarning"), "ON");
  EXPECT_EQ(Stored("PathStyle"), "DOS");
  EXPECT_EQ(Stored("StartupMode"), "Norm");  // the default cut to its room
  for (const char* key : {"Hidden", "WXPriority", "Captive", "RestoreOnExit"})
    EXPECT_EQ(Stored(key), "<missing>") << key;

  EXPECT_EQ(settings.startupMode, "Norm");
  EXPECT_EQ(settings.PathStyleValue(), 0);
  EXPECT_EQ(settings.undoLimit, 10);
  EXPECT_EQ(settings.pollInterval, 500);
  EXPECT_EQ(settings.captive, 0);
  EXPECT_EQ(settings.restoreOnExit, 1);
  EXPECT_EQ(settings.helpFilePath, "/opt/corvane/share/corvane/Corvane.hlp");
}

struct LoadCase {
  const char* label;
  const char* body;  // lines of the section
  const char* startupMode;
  const char* storedStartupMode;
  int16_t pathStyleValue;
  int16_t undoLimit;
  uint16_t pollInterval;
};

class SettingsLoadTest : public SettingsFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, DerivesTheValuesAndWritesBackWhatItRead) {
  const LoadCase& c = GetParam();
  WriteProfile(c.body);
  SettingsStore settings = Load();
  EXPECT_EQ(settings.startupMode, c.startupMode) << c.label;
  EXPECT_EQ(Stored("StartupMode"), c.storedStartupMode) << c.label;
  EXPECT_EQ(settings.PathStyleValue(), c.pathStyleValue) << c.label;
  EXPECT_EQ(settings.undoLimit, c.undoLimit) << c.label;
  EXPECT_EQ(settings.pollInterval, c.pollInterval) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, SettingsLoadTest,
    ::testing::Values(
        LoadCase{"list is the column style", "PathStyle=list\r\n", "Norm", "Norm", 1, 10, 500},
        LoadCase{"col is the list style", "PathStyle=col\r\n", "Norm", "Norm", 2, 10, 500},
        LoadCase{"other styles are DOS", "PathStyle=Wide\r\n", "Norm", "Norm", 0, 10, 500},
        // "Column" is cut to "Colu", which is not "Col".
        LoadCase{"cut style", "PathStyle=Column\r\n", "Norm", "Norm", 0, 10, 500},
        LoadCase{"minimized", "StartupMode=Minimized\r\n", "Mini", "Mini", 0, 10, 500},
        LoadCase{"hidden mode is cut", "StartupMode=Hidden\r\n", "Hidd", "Hidd", 0, 10, 500},
        LoadCase{"Hidden key", "StartupMode=Normal\r\nHidden=on\r\n", "Hidden", "Hidden", 0, 10,
                 500},
        LoadCase{"undo 7", "UndoBuffer= 7x\r\n", "Norm", "Norm", 0, 7, 500},
        LoadCase{"undo cut to 9 digits", "UndoBuffer=123456789012\r\n", "Norm", "Norm", 0, 10, 500},
        LoadCase{"poll 3", "WXPriority=3\r\n", "Norm", "Norm", 0, 10, 300},
        // 700 x 100 does not fit 16 bits: 70000 - 65536.
        LoadCase{"poll wraps", "WXPriority=700\r\n", "Norm", "Norm", 0, 10, 4464}));

// A file that is there but cannot be read is said to be so, once, and left
// alone; the defaults are in effect. A missing one is no problem.
TEST_F(SettingsFileTest, AFileThatCannotBeReadIsReportedAndLeftAlone) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"too large", [&] { WriteProfile("PathStyle=LIST\r\n" + std::string(2 * 1024 * 1024, ';')); },
       "File too large"},
      {"a folder", [&] { fs::create_directory(profile_); }, "Is a directory"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(profile_.c_str(), 0600), 0); }, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(profile_);
    c.make();
    const auto sizeBefore = fs::is_regular_file(profile_) ? fs::file_size(profile_) : 0;
    SettingsStore settings = Load();
    ASSERT_TRUE(problem_);
    EXPECT_EQ(*problem_,
              "The settings file " + profile_.string() + " cannot be used: " + c.reason +
                  ". Corvane runs with the default settings and leaves the file as it is.");
    EXPECT_EQ(settings.pathStyle, "DOS");
    EXPECT_EQ(fs::is_regular_file(profile_) ? fs::file_size(profile_) : 0, sizeBefore);
  }
  fs::remove_all(profile_);
  Load();
  EXPECT_FALSE(problem_);
}

TEST_F(SettingsFileTest, ValuesAreCutToTheirRoomAndStoredCut) {
  std::string longDirectory = "C:\\" + std::string(200, 'D');
  WriteProfile("DefaultDirectory=" + longDirectory + "\r\nEditor=" + std::string(50, 'e') +
               "\r\nCaptive=1\r\nRestoreOnExit=0\r\nExitWarning=off\r\n");
  SettingsStore settings = Load();
  EXPECT_EQ(settings.defaultDirectory, longDirectory.substr(0, 127));
  EXPECT_EQ(Stored("DefaultDirectory"), longDirectory.substr(0, 127));
  EXPECT_EQ(settings.editor, std::string(39, 'e'));
  EXPECT_EQ(settings.captive, 1);
  EXPECT_EQ(settings.restoreOnExit, 0);
  EXPECT_EQ(settings.exitWarning, "off");
  // Integer keys are never written, so they stay as they were.
  EXPECT_EQ(Stored("Captive"), "1");
}

TEST_F(SettingsFileTest, StoreWritesTheTenKeysAndWorksOutUndoLimitAgain) {
  SettingsStore settings = Load();
  settings.undoBuffer = "25";
  settings.pathStyle = "LIST";
  settings.autowinPth = "OFF";
  StoreSettings(settings, profile_);
  EXPECT_EQ(settings.undoLimit, 25);
  EXPECT_EQ(Stored("UndoBuffer"), "25");
  EXPECT_EQ(Stored("PathStyle"), "LIST");
  EXPECT_EQ(Stored("AutowinPth"), "OFF");
  EXPECT_EQ(StoredKeys(), kEditableKeys);
}

struct UndoCase {
  const char* text;
  int16_t limit;
};

class UndoLimitTest : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoLimitTest, ReadsADecimalNumberInSixteenBits) {
  EXPECT_EQ(UndoLimitFromText(GetParam().text), GetParam().limit) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, UndoLimitTest,
                         ::testing::Values(UndoCase{"0", 10}, UndoCase{"-5", 10}, UndoCase{"", 10},
                                           UndoCase{"abc", 10}, UndoCase{" 7x", 7},
                                           UndoCase{"\t+12", 12}, UndoCase{"- 3", 10},
                                           UndoCase{"1", 1}, UndoCase{"32767", 32767},
                                           // Low 16 bits, read as signed.
                                           UndoCase{"32768", 10}, UndoCase{"65537", 1},
                                           UndoCase{"-65535", 1},
                                           // Accumulated in 32 bits: 2^32 + 2.
                                           UndoCase{"4294967298", 2}));

TEST(SettingsSwitches, OnIsComparedWithoutRegardToCase) {
  SettingsStore settings;
  for (const char* on : {"ON", "on", "oN"}) {
    settings.lowerCase = settings.invalid = settings.redundant = on;
    EXPECT_TRUE(settings.LowerCaseOn() && settings.InvalidOn() && settings.RedundantOn()) << on;
  }
  for (const char* off : {"OFF", "", "ONE", "O"}) {
    settings.lowerCase = settings.invalid = settings.redundant = off;
    EXPECT_FALSE(settings.LowerCaseOn() || settings.InvalidOn() || settings.RedundantOn()) << off;
  }
}

}  // namespace
}  // namespace corvane
