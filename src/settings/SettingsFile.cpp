// Load and store of the settings in the private profile file.

#include <array>
#include <cstring>

#include "platform/text/Format.h"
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

void ReadKey(SettingsStore& settings, const TextKey& key, const ProfileFile& file) {
  settings.*key.field = file.GetString(kSettingsSection, key.name, Defaults().*key.field, key.room);
}

void WriteEditableKeys(const SettingsStore& settings, ProfileFile& file) {
  std::array<ProfileFile::Entry, kEditableKeys.size()> entries;
  for (std::size_t i = 0; i < kEditableKeys.size(); ++i)
    entries[i] = {kSettingsSection, kEditableKeys[i].name, settings.*kEditableKeys[i].field};
  // Failures are not checked: the settings in memory stay in effect.
  file.WriteStrings(entries);
}

}  // namespace

std::optional<std::string> LoadSettings(SettingsStore& settings,
                                        const std::filesystem::path& profileFile,
                                        std::string_view helpFilePath) {
  // Read and parsed once for the whole load.
  ProfileFile profile(profileFile);
  std::optional<std::string> problem;
  if (int error = profile.problem())
    problem = FormatUnbounded(kSettingsUnusableText, {profileFile.string(), std::strerror(error)});
  for (std::size_t i = 0; i < kStartupModeKey; ++i) ReadKey(settings, kEditableKeys[i], profile);

  ReadKey(settings, kEditableKeys[kStartupModeKey], profile);
  ReadKey(settings, kHiddenKey, profile);
  if (EqualsIgnoringCase(settings.hidden, "ON")) settings.startupMode = kHiddenMode;

  // The poll interval is a 16-bit count of milliseconds: the product wraps.
  int tenths = profile.GetInt(kSettingsSection, kPollIntervalKey, kPollIntervalDefault);
  settings.pollInterval =
      static_cast<uint16_t>((static_cast<uint32_t>(tenths) * kMillisecondsPerTenth) & 0xFFFFu);
  settings.captive = profile.GetInt(kSettingsSection, kCaptiveKey, Defaults().captive);
  settings.restoreOnExit =
      profile.GetInt(kSettingsSection, kRestoreOnExitKey, Defaults().restoreOnExit);

  WriteEditableKeys(settings, profile);
  settings.undoLimit = UndoLimitFromText(settings.undoBuffer);
  settings.helpFilePath = helpFilePath;
  return problem;
}

void StoreSettings(SettingsStore& settings, const std::filesystem::path& profileFile) {
  ProfileFile profile(profileFile);
  WriteEditableKeys(settings, profile);
  settings.undoLimit = UndoLimitFromText(settings.undoBuffer);
}

}  // namespace corvane
