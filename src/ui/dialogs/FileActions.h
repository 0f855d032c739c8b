#pragma once
// The main window's file actions: Open (command 1005) picks a .pth file (a
// .env file in SET mode) with the common Open dialog and then what to do
// with it in the action dialog "Corvane Open File" (OPENMSGPROC); Save
// (command 1006) picks a file with the common Save dialog and saves the
// path (the environment) into it. Every action is a command of the command
// language, put into the command edit box and run by command 1, in PATH
// mode for the length of the run; Edit starts the editor with WinExec.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/window/Dialog.h"

namespace corvane {

class DosFileSystem;
class MainWindow;
struct SettingsStore;

constexpr std::string_view kOpenFileTemplate = "OpenFileDlg";
constexpr int IDC_OPEN_FILE_NAME = 101;
constexpr int IDC_ACTION_ADD = 303;
constexpr int IDC_ACTION_INSERT = 302;
constexpr int IDC_ACTION_REMOVE = 304;
constexpr int IDC_ACTION_EDIT = 305;
constexpr int IDC_ACTION_REPLACE = 306;

const DialogTemplate& OpenFileTemplate();

// WinExec (command line, show command): the instance, or an error below 32.
using WinExecCall = std::function<uint16_t(std::string_view, uint16_t)>;

class FileActions {
 public:
  FileActions(MainWindow& main, DosFileSystem& dos, const SettingsStore& settings,
              WinExecCall winExec);

  void Open();  // command 1005
  void Save();  // command 1006

  // An action of the action dialog (303, 302, 304, 306, 305) on a file;
  // false for another id. Also the console's way in.
  bool RunAction(int action, std::string_view file);
  // The save command on a file.
  void SaveTo(std::string_view file);

  BOOL OPENMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // The command made from the file, run as a typed command is.
  void RunAsCommand(std::string_view format, std::string_view file);
  void Edit(std::string_view file);

  MainWindow& main_;
  DosFileSystem& dos_;
  const SettingsStore& settings_;
  WinExecCall winExec_;
  std::string file_;  // the file name buffer: the chosen file's full path
};

}  // namespace corvane
