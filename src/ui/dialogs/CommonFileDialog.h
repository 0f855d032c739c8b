#pragma once
// Our common Open and Save dialogs (GetOpenFileName, GetSaveFileName) on
// the window layer, laid out as Windows 3.1's: the file name with the list
// of files, the folder with its folders, the file types and the drives; OK
// and Cancel. What they list and decide is FileBrowser's.

#include <optional>
#include <string>

#include "ui/dialogs/FileBrowser.h"
#include "ui/window/Dialog.h"

namespace corvane {

class DosFileSystem;
class MainWindow;

constexpr std::string_view kCommonOpenTemplate = "CommonOpen";
constexpr std::string_view kCommonSaveTemplate = "CommonSave";
constexpr int IDC_FILE_NAME = 1152;
constexpr int IDC_FILE_LIST = 1120;
constexpr int IDC_FOLDER = 1088;
constexpr int IDC_FOLDER_LIST = 1121;
constexpr int IDC_TYPE_LIST = 1136;
constexpr int IDC_DRIVE_LIST = 1137;

// Whether a dialog's template is one of the common file dialogs.
bool IsCommonFileDialog(std::string_view templateName);

// The chosen file's full DOS path; none when the user cancelled.
std::optional<std::string> GetOpenFileName(MainWindow& main, DosFileSystem& dos,
                                           const OpenFileName& request);
std::optional<std::string> GetSaveFileName(MainWindow& main, DosFileSystem& dos,
                                           const OpenFileName& request);

}  // namespace corvane
