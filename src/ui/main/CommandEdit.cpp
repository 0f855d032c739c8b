#include "ui/main/CommandEdit.h"

#include "ui/main/ButtonBar.h"
#include "ui/main/MainWindow.h"

namespace corvane {

void CommandEdit::Install(HWND edit) {
  editProc_ = main_.windows().SubclassWindow(
      edit, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return DIRKEEPCOMMANDPROC(h, m, w, l); });
}

LRESULT CommandEdit::DIRKEEPCOMMANDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowSystem& windows = main_.windows();
  if (message == WM_CHAR) {
    switch (wParam) {
      case 27:
        windows.SetWindowText(window, "");
        return 0;
      case 9:
        if (main_.mode() == Mode::Set) windows.SetFocus(main_.variableList());
        return 0;
      case 13:
        windows.SetFocus(main_.okButton());
        windows.SetFocus(window);
        windows.SendMessage(main_.hwnd(), WM_COMMAND, CMD_RUN_EDIT, 0);
        return 0;
      default:
        break;
    }
  } else if (message == WM_SYSCHAR) {
    char c = static_cast<char>(wParam & 0xFF);
    bool path = main_.mode() == Mode::Path;
    int button = 0;
    if ((c == 'U' || c == 'u') && path) button = ID_BUTTON_UNDO;
    if ((c == 'R' || c == 'r') && path) button = ID_BUTTON_DELETE;
    if ((c == 'I' || c == 'i') && path) button = ID_BUTTON_INVALID;
    if (c == 'M' || c == 'm') button = ID_BUTTON_MODE;
    if (button) {
      ClickBarButton(main_, button);
      return 0;
    }
  }
  return windows.CallWindowProc(editProc_, window, message, wParam, lParam);
}

}  // namespace corvane
