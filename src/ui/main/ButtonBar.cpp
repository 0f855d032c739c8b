#include "ui/main/ButtonBar.h"

#include <array>

#include "ui/main/MainWindow.h"
#include "ui/main/VariableList.h"

namespace corvane {
namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kCyan = RGB(0, 255, 255);
constexpr int kButtonHeight = 30;

// The windows disabled in SET mode, in the order they are switched.
struct SwitchedWindow {
  bool inStatusBar;
  int id;
  const char* label;  // a status label, found by its text (they share id 108)
};
constexpr std::array<SwitchedWindow, 8> kSetModeDisabled = {{
    {false, 2000, nullptr},
    {false, 2002, nullptr},
    {true, 105, nullptr},
    {true, 104, nullptr},
    {true, 103, nullptr},
    {true, 0, "PathSize"},
    {true, 0, "MaxPath"},
    {true, 0, "NumDirs"},
}};

HWND FindSwitched(MainWindow& main, const SwitchedWindow& which) {
  WindowSystem& windows = main.windows();
  HWND parent = which.inStatusBar ? main.statusBar() : main.buttonBar();
  if (!which.label) return windows.GetDlgItem(parent, which.id);
  for (HWND child : windows.Children(parent)) {
    std::optional<WindowInfo> info = windows.Info(child);
    if (info && info->id == ID_STATUSLABEL && info->text == which.label) return child;
  }
  return 0;
}

}  // namespace

void ClickBarButton(MainWindow& main, int id) {
  WindowSystem& windows = main.windows();
  HWND button = windows.GetDlgItem(main.buttonBar(), id);
  windows.SendMessage(button, WM_LBUTTONDOWN, 0, 0);
  windows.SendMessage(button, WM_LBUTTONUP, 0, 0);
}

void ButtonBar::CreateButtons(HWND bar) {
  WindowSystem& windows = main_.windows();
  DialogUnits units = windows.screen().SystemFontUnits();
  int w = static_cast<int>(static_cast<uint16_t>(243 * units.x) / 16u);
  int h = w / 2;
  constexpr uint32_t kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
  windows.CreateWindow("button", "&Undo...", kButton, 0, 0, w, kButtonHeight, bar, ID_BUTTON_UNDO);
  windows.CreateWindow("button", kDeleteRedundantFirst, kButton, w, 0, w, kButtonHeight, bar,
                       ID_BUTTON_DELETE);
  windows.CreateWindow("button", "Del &Invalid", kButton, 2 * w, 0, w, kButtonHeight, bar,
                       ID_BUTTON_INVALID);
  windows.CreateWindow("button", "&Mode", kButton, 3 * w + h, 0, h, kButtonHeight, bar,
                       ID_BUTTON_MODE);
  windows.CreateWindow("Static", kModeLabelPath,
                       WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | SS_CENTER, 3 * w + 3, 6,
                       h - 6, 18, bar, ID_MODELABEL);
}

void ButtonBar::PutInEditAndRun(std::string_view text) {
  WindowSystem& windows = main_.windows();
  windows.SetDlgItemText(main_.hwnd(), ID_COMMANDEDIT, text);
  windows.SendMessage(main_.hwnd(), WM_COMMAND, CMD_RUN_EDIT, 0);
}

void ButtonBar::SwitchMode() {
  WindowSystem& windows = main_.windows();
  HWND bar = main_.buttonBar();
  if (main_.mode() == Mode::Path) {
    windows.SetDlgItemText(bar, ID_MODELABEL, kModeLabelSet);
    windows.SetDlgItemText(bar, ID_BUTTON_DELETE, kDeleteVariable);
    main_.variables().Fill();
    for (const SwitchedWindow& which : kSetModeDisabled)
      windows.EnableWindow(FindSwitched(main_, which), false);
    main_.SetMode(Mode::Set);
    windows.ShowWindow(main_.outputPane(), SW_HIDE);
    windows.ShowWindow(main_.variableList(), SW_SHOW);
    return;
  }
  windows.SetDlgItemText(bar, ID_MODELABEL, kModeLabelPath);
  windows.SetDlgItemText(bar, ID_BUTTON_DELETE, kDeleteRedundant);
  main_.SetMode(Mode::Path);
  for (const SwitchedWindow& which : kSetModeDisabled)
    windows.EnableWindow(FindSwitched(main_, which), true);
  windows.ShowWindow(main_.outputPane(), SW_SHOW);
  windows.ShowWindow(main_.variableList(), SW_HIDE);
  windows.SetDlgItemText(main_.hwnd(), ID_COMMANDEDIT, "");
  // Command 1 with the emptied edit box shows the current path again.
  windows.SendMessage(main_.hwnd(), WM_COMMAND, CMD_RUN_EDIT, 0);
}

LRESULT ButtonBar::BUTTONBARWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowSystem& windows = main_.windows();
  Gdi& gdi = windows.gdi();
  switch (message) {
    case WM_CREATE:
      blue_ = gdi.CreateSolidBrush(kBlue);
      return 0;
    case WM_DESTROY:
      gdi.DeleteObject(blue_);
      blue_ = 0;
      return 0;
    case WM_CTLCOLOR:
      if (HIWORD(lParam) == CTLCOLOR_STATIC) {
        auto dc = static_cast<HDC>(wParam);
        gdi.SetTextColor(dc, kCyan);
        gdi.SetBkColor(dc, kBlue);
        gdi.UnrealizeObject(blue_);
        gdi.SetBrushOrg(dc, 0, 0);
        return blue_;
      }
      return windows.DefWindowProc(window, message, wParam, lParam);
    case WM_COMMAND:
      switch (wParam) {
        case ID_BUTTON_UNDO:
          // The Undo dialog is plugged in as a command of the main window.
          windows.SendMessage(main_.hwnd(), WM_COMMAND, ID_BUTTON_UNDO, 0);
          break;
        case ID_BUTTON_DELETE:
          if (main_.mode() == Mode::Path) {
            PutInEditAndRun("/d");
          } else {
            main_.variables().DeleteSelected();
          }
          break;
        case ID_BUTTON_INVALID:
          PutInEditAndRun("/c");
          break;
        case ID_BUTTON_MODE:
          SwitchMode();
          break;
        default:
          break;
      }
      if (windows.IsWindow(main_.commandEdit())) windows.SetFocus(main_.commandEdit());
      return 0;
    default:
      return windows.DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace corvane
