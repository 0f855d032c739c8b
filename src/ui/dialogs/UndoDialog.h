#pragma once
// The Undo dialog "UndoCommandDlg" and its procedure UNDOMSGPROC: the
// history newest first, the undo command of the selected entry, and Do
// Undo, Do Previous and Restore Original, which run through the undo
// operations of the command layer (UndoOperations.h): an entry runs whole,
// and a value comes back byte for byte.

#include <functional>
#include <string_view>

#include "ui/window/Dialog.h"

namespace corvane {

struct CommandInterpreter;
class EnvironmentBlock;
class MainWindow;

constexpr std::string_view kUndoTemplate = "UndoCommandDlg";
constexpr int IDC_UNDO_COMMAND = 116;
constexpr int IDC_PREVIOUS_COMMANDS = 1018;
constexpr int IDC_DO_UNDO = 1016;
constexpr int IDC_DO_PREVIOUS = 1015;
constexpr int IDC_RESTORE_ORIGINAL = 1017;

const DialogTemplate& UndoCommandTemplate();

class UndoDialog {
 public:
  UndoDialog(MainWindow& main, CommandInterpreter& interpreter, const EnvironmentBlock& snapshot);

  // Modal, owned by the main window: the id of the button that closed it.
  int Run();
  BOOL UNDOMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  // The three operations as the buttons run them, on entry index (0 the
  // newest); also the console's way in. Each holds the machine's memory
  // lock for its change, as a command line does (the dialog itself gives
  // it up while it waits for the user).
  void DoUndoEntry(int index);
  void DoPreviousEntry(int index);
  void RestoreOriginalPath();

 private:
  // What the main window's command 101 does after the interpreter: the
  // command edit box is emptied.
  void AfterCommand();
  // Runs one change with the machine's memory lock held (when the window
  // has one), then does what command 101 does after it.
  void HoldingMemory(std::string_view what, const std::function<void()>& change);

  MainWindow& main_;
  CommandInterpreter& interpreter_;
  const EnvironmentBlock& snapshot_;
};

}  // namespace corvane
