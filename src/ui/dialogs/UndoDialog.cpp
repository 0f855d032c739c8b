#include "ui/dialogs/UndoDialog.h"

#include <optional>
#include <string>

#include "command/CommandInterpreter.h"
#include "command/UndoHistory.h"
#include "command/UndoOperations.h"
#include "platform/machine/image/MemoryLock.h"
#include "ui/main/MainWindow.h"

namespace corvane {
namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

}  // namespace

const DialogTemplate& UndoCommandTemplate() {
  static const DialogTemplate dialog = {
      std::string(kUndoTemplate),
      kDialogStyle,
      20,
      50,
      235,
      112,
      "Undo Corvane Command",
      8,
      "MS Sans Serif",
      {
          {"Static", "Undo Command", IDC_STATIC, kChild | SS_LEFT | WS_GROUP, 4, 4, 60, 8},
          {"edit", "", IDC_UNDO_COMMAND,
           kChild | ES_MULTILINE | ES_READONLY | WS_BORDER | WS_HSCROLL, 4, 16, 163, 26},
          {"Static", "Pre&vious Commands", IDC_STATIC, kChild | SS_LEFT | WS_GROUP, 4, 44, 66, 8},
          {"listbox", "", IDC_PREVIOUS_COMMANDS,
           kChild | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 4, 55, 163, 48},
          {"button", "Do &Undo", IDC_DO_UNDO, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 169, 16, 62,
           14},
          {"button", "Cancel", IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 169, 35, 62, 14},
          {"button", "Do &Previous", IDC_DO_PREVIOUS, kChild | BS_PUSHBUTTON | WS_TABSTOP, 169, 54,
           62, 14},
          {"button", "&Restore Original", IDC_RESTORE_ORIGINAL, kChild | BS_PUSHBUTTON | WS_TABSTOP,
           169, 73, 62, 30},
      }};
  return dialog;
}

UndoDialog::UndoDialog(MainWindow& main, CommandInterpreter& interpreter,
                       const EnvironmentBlock& snapshot)
    : main_(main), interpreter_(interpreter), snapshot_(snapshot) {}

int UndoDialog::Run() {
  return main_.RunDialog(UndoCommandTemplate(),
                         [this](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
                           return UNDOMSGPROC(dialog, message, wParam, lParam);
                         });
}

void UndoDialog::AfterCommand() {
  main_.ClearCommandEdit();
}

void UndoDialog::HoldingMemory(std::string_view what, const std::function<void()>& change) {
  {
    std::optional<MemoryLock::Hold> hold;
    if (MemoryLock* lock = main_.memoryLock()) hold.emplace(*lock);
    main_.RunChange(MainWindow::ChangeKind::Undo, what, change);
  }
  AfterCommand();
}

void UndoDialog::DoUndoEntry(int index) {
  HoldingMemory("undo", [&] { DoUndo(interpreter_, index); });
}

void UndoDialog::DoPreviousEntry(int index) {
  HoldingMemory("previous command", [&] { DoPrevious(interpreter_, index); });
}

void UndoDialog::RestoreOriginalPath() {
  HoldingMemory("restore original", [&] { RestoreOriginal(interpreter_, snapshot_); });
}

BOOL UndoDialog::UNDOMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowSystem& windows = main_.windows();
  const UndoHistory& history = interpreter_.history;
  HWND list = windows.GetDlgItem(dialog, IDC_PREVIOUS_COMMANDS);
  auto selected = [&] {
    const LRESULT index = windows.SendMessage(list, LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : static_cast<int>(index);
  };
  switch (message) {
    case WM_INITDIALOG: {
      for (int i = 0;; ++i) {
        std::optional<std::string> command = history.PreviousCommand(i);
        if (!command) break;
        windows.SendMessage(list, LB_ADDSTRING, 0, TextParam(command->c_str()));
      }
      windows.SetDlgItemText(dialog, IDC_UNDO_COMMAND, history.UndoCommand(0).value_or(""));
      windows.SendMessage(list, LB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (wParam) {
        case IDC_PREVIOUS_COMMANDS:
          if (HIWORD(lParam) == LBN_SELCHANGE && selected() >= 0)
            windows.SetDlgItemText(dialog, IDC_UNDO_COMMAND,
                                   history.UndoCommand(selected()).value_or(""));
          return TRUE;
        case IDC_DO_UNDO:
          DoUndoEntry(selected());
          EndDialog(windows, dialog, IDC_DO_UNDO);
          return TRUE;
        case IDC_DO_PREVIOUS:
          DoPreviousEntry(selected());
          EndDialog(windows, dialog, IDC_DO_PREVIOUS);
          return TRUE;
        case IDC_RESTORE_ORIGINAL:
          RestoreOriginalPath();
          EndDialog(windows, dialog, IDC_RESTORE_ORIGINAL);
          return TRUE;
        case IDOK:
        case IDCANCEL:
          EndDialog(windows, dialog, wParam);
          return TRUE;
        default:
          return TRUE;
      }
    default:
      return FALSE;
  }
}

}  // namespace corvane
