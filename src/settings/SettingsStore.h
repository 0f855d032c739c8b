#pragma once
// The user's settings, held in memory under their key names, with the values
// derived from them; loaded from and stored into the section "Corvane" of the
// private profile file "quillon.ini".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/AsciiCase.h"

namespace corvane {

constexpr std::string_view kSettingsFileName = "quillon.ini";
constexpr std::string_view kSettingsSection = "Corvane";

struct SettingsStore {
  // Text keys, each cut to its room when read.
  std::string defaultDirectory = "C:\\PTH";  // room 127
  std::string autowinPth = "INSERT";         // room 24
  std::string editor = "NOTEPAD";            // room 39
  std::string lowerCase = "OFF";             // room 4
  std::string undoBuffer = "10";             // room 9
  std::string invalid = "ON";                // room 4
  std::string redundant = "ON";              // room 4
  std::string exitWarning = "ON";            // room 4
  std::string pathStyle = "DOS";             // room 4
  std::string startupMode = "Normal";        // room 4 (so "Norm" once read)
  std::string hidden = "OFF";                // room 4, never written

  // Integer keys, never written.
  uint16_t pollInterval = 500;  // WXPriority x 100, milliseconds
  int captive = 0;
  int restoreOnExit = 1;

  // Derived values.
  int16_t undoLimit = 10;
  std::string helpFilePath;

  // "ON" without regard to case.
  bool LowerCaseOn() const;
  bool InvalidOn() const;
  bool RedundantOn() const;
  // The path style value of PathStyle (PathStyleValueFromText): what a new
  // engine and the Settings dialog's Ok put in effect. The style in effect
  // is the engine's alone (/N, /W and /L change it for the run).
  int16_t PathStyleValue() const;
};

// A settings file that is there but cannot be read (%s the file, %s why).
constexpr std::string_view kSettingsUnusableText =
    "The settings file %s cannot be used: %s. Corvane runs with the default settings and "
    "leaves the file as it is.";

// The program's help file, installed with it (platform/io/ProgramFiles.h).
constexpr std::string_view kHelpFileName = "Corvane.hlp";

// Loads every key from the profile file, applies the derived values, writes
// the ten editable keys back, works out UndoLimit and keeps the help file's
// path (where the start-up found "Corvane.hlp"). (The start-up then makes DefaultDirectory
// the current directory.) A file that is there but cannot be read gives the
// defaults, is left alone, and its problem (kSettingsUnusableText) is the
// result, for the caller to show once; none otherwise.
std::optional<std::string> LoadSettings(SettingsStore& settings,
                                        const std::filesystem::path& profileFile,
                                        std::string_view helpFilePath);

// Writes the ten editable keys and works out UndoLimit again.
void StoreSettings(SettingsStore& settings, const std::filesystem::path& profileFile);

// The number an UndoBuffer text is read as (its leading blanks, sign and
// digits, wrapped to a signed 16-bit count; 0 without digits).
int16_t UndoNumberFromText(std::string_view text);
// UndoLimit from an UndoBuffer text: that number, or 10 below 1.
int16_t UndoLimitFromText(std::string_view text);

// The path style value of a PathStyle text: "List" 1, "Col" 2, else 0.
int16_t PathStyleValueFromText(std::string_view text);

}  // namespace corvane
