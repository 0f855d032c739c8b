#pragma once
// The Settings dialog "OptionsDlg" and its procedure OPTIONSMSGPROC: the
// editable settings shown (SettingsForm.h), the default .pth directory
// checked (and created on request), and on Ok every editable key stored and
// in effect at once. Cancel changes nothing.

#include <filesystem>

#include "ui/dialogs/SettingsForm.h"
#include "ui/window/Dialog.h"

namespace corvane {

class DosFileSystem;
class MainWindow;
struct PathEngine;
struct SettingsStore;

constexpr std::string_view kOptionsTemplate = "OptionsDlg";
constexpr std::string_view kOptionsCaption = "Corvane";
constexpr std::string_view kCreateDirectoryQuestion =
    "Default .PTH directory not found.\n Create ?";
constexpr std::string_view kCreateDirectoryFailed = "Failed to create directory.";

const DialogTemplate& OptionsTemplate();

// Where the settings go and what reads them at once.
struct SettingsTarget {
  SettingsStore& settings;
  std::filesystem::path profileFile;
  DosFileSystem& dos;
  PathEngine& engine;  // its path style follows the setting
};

// The Ok of the dialog on a form, with its owner for the boxes: false when
// the directory is missing and is not created (nothing is stored then).
bool StoreSettingsForm(WindowSystem& windows, HWND owner, const SettingsForm& form,
                       const SettingsTarget& target);

class OptionsDialog {
 public:
  OptionsDialog(MainWindow& main, SettingsTarget target);
  int Run();
  BOOL OPTIONSMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  MainWindow& main_;
  SettingsTarget target_;
};

}  // namespace corvane
