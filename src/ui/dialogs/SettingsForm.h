#pragma once
// What the Settings dialog shows, control by control, and how its controls
// turn back into the settings: the mapping of both ways, apart from the
// dialog's window.

#include <string>

namespace corvane {

struct SettingsStore;

// Control ids of the Settings dialog "OptionsDlg".
constexpr int IDC_DEFAULT_DIR = 105;
constexpr int IDC_UNDO_COUNT = 106;
constexpr int IDC_EDITOR = 1020;
constexpr int IDC_AUTOWIN_INSERT = 1003;
constexpr int IDC_AUTOWIN_ADD = 1004;
constexpr int IDC_AUTOWIN_REPLACE = 1005;
constexpr int IDC_AUTOWIN_OFF = 1007;
constexpr int IDC_STARTUP_NORMAL = 1026;
constexpr int IDC_STARTUP_MIN = 1027;
constexpr int IDC_STARTUP_HIDDEN = 1028;
constexpr int IDC_STYLE_DOS = 1022;
constexpr int IDC_STYLE_LIST = 1023;
constexpr int IDC_STYLE_COLUMNS = 1024;
constexpr int IDC_VALIDITY = 114;
constexpr int IDC_REDUNDANCY = 115;
constexpr int IDC_LOWER_CASE = 1019;
constexpr int IDC_NO_EXIT_WARNING = 111;

// The rooms the dialog reads its edit boxes with.
constexpr std::size_t kDefaultDirectoryRoom = 127;
constexpr std::size_t kUndoBufferRoom = 9;
constexpr std::size_t kEditorRoom = 39;

struct SettingsForm {
  std::string defaultDirectory;   // edit 105
  std::string undoBuffer;         // edit 106
  std::string editor;             // edit 1020
  int autowin = IDC_AUTOWIN_OFF;  // the checked button of each group
  int startup = IDC_STARTUP_NORMAL;
  int pathStyle = IDC_STYLE_DOS;
  bool validity = false;       // 114
  bool redundancy = false;     // 115
  bool lowerCase = false;      // 1019
  bool noExitWarning = false;  // 111
};

// WM_INITDIALOG: the controls as the settings in memory say.
SettingsForm FormFromSettings(const SettingsStore& settings);
// Ok, once the directory is there: the values the controls give, each text
// cut to its room, into memory (the store writes them).
void ApplyForm(const SettingsForm& form, SettingsStore& settings);

}  // namespace corvane
