// Load and store of the settings in the private profile file.

#include <array>

#include "platform/dos/DosFileSystem.h"
#include "platform/text/Profile.h"
#include "settings/SettingsStore.h"

namespace corvane {
namespace {

// A text key: its name, its room and its place in the store; its default is
// the store's initial value.
struct TextKey {
  std::string_view name;
  std::size_t room;
  std::string SettingsStore::*field;
};

// The ten editable keys in the order in which they are written.
constexpr std::array<TextKey, 10> kEditableKeys = {{
    {"DefaultDirectory", 127, &SettingsStore::defaultDirectory},
    {"AutowinPth", 24, &SettingsStore::autowinPth},
    {"Editor", 39, &SettingsStore::editor},
    {"LowerCase", 4, &SettingsStore::lowerCase},
    {"UndoBuffer", 9, &SettingsStore::undoBuffer},
    {"Invalid", 4, &SettingsStore::invalid},
    {"Redundant", 4, &SettingsStore::redundant},
    {"ExitWarning", 4, &SettingsStore::exitWarning},
    {"PathStyle", 4, &SettingsStore::pathStyle},
    {"StartupMode", 4, &SettingsStore::startupMode},
}};
constexpr std::size_t kStartupModeKey = 9;

constexpr TextKey kHiddenKey = {"Hidden", 4, &SettingsStore::hidden};
constexpr std::string_view kHiddenMode = "Hidden";

constexpr std::string_view kPollIntervalKey = "WXPriority";
constexpr int kPollIntervalDefault = 5;
constexpr uint32_t kMillisecondsPerTenth = 100;
constexpr std::string_view kCaptiveKey = "Captive";
constexpr std::string_view kRestoreOnExitKey = "RestoreOnExit";

const SettingsStore& Defaults() {
  static const SettingsStore defaults;
  return defaults;
}

void ReadKey(SettingsStore& settings, const TextKey& key, const std::filesystem::path& file) {
  settings.*key.field =
      GetPrivateProfileString(kSettingsSection, key.name, Defaults().*key.field, key.room, file);
}

void WriteEditableKeys(const SettingsStore& settings, const std::filesystem::path& file) {
  // Failures are not checked: the settings in memory stay in effect.
  for (const TextKey& key : kEditableKeys)
    WritePrivateProfileString(kSettingsSection, key.name, settings.*key.field, file);
}

}  // namespace

void LoadSettings(SettingsStore& settings, const std::filesystem::path& profileFile,
                  DosFileSystem& dos, std::string_view programPath) {
  for (std::size_t i = 0; i < kStartupModeKey; ++i)
    ReadKey(settings, kEditableKeys[i], profileFile);
  settings.pathStyleValue = PathStyleValueFromText(settings.pathStyle);

  ReadKey(settings, kEditableKeys[kStartupModeKey], profileFile);
  ReadKey(settings, kHiddenKey, profileFile);
  if (EqualsIgnoringCase(settings.hidden, "ON")) settings.startupMode = kHiddenMode;

  // The poll interval is a 16-bit count of milliseconds: the product wraps.
  int tenths =
      GetPrivateProfileInt(kSettingsSection, kPollIntervalKey, kPollIntervalDefault, profileFile);
  settings.pollInterval =
      static_cast<uint16_t>((static_cast<uint32_t>(tenths) * kMillisecondsPerTenth) & 0xFFFFu);
  settings.captive =
      GetPrivateProfileInt(kSettingsSection, kCaptiveKey, Defaults().captive, profileFile);
  settings.restoreOnExit = GetPrivateProfileInt(kSettingsSection, kRestoreOnExitKey,
                                                Defaults().restoreOnExit, profileFile);

  WriteEditableKeys(settings, profileFile);
  settings.undoLimit = UndoLimitFromText(settings.undoBuffer);
  dos.ChangeDirectory(settings.defaultDirectory);  // a failure is ignored
  settings.helpFilePath = HelpFilePathFor(programPath);
}

void StoreSettings(SettingsStore& settings, const std::filesystem::path& profileFile) {
  WriteEditableKeys(settings, profileFile);
  settings.undoLimit = UndoLimitFromText(settings.undoBuffer);
}

}  // namespace corvane
