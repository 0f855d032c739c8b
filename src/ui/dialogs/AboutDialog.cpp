#include "ui/dialogs/AboutDialog.h"

#include "ui/main/MainWindow.h"

namespace corvane {
namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

}  // namespace

const DialogTemplate& AboutTemplate() {
  static const DialogTemplate dialog = {
      std::string(kAboutTemplate),
      kDialogStyle,
      40,
      46,
      201,
      84,
      "About Corvane ",
      8,
      "MS Sans Serif",
      {
          {"Static", std::string(kAboutAddress), 205, kChild | SS_LEFT, 26, 50, 75, 25},
          {"button", "Ok", IDOK, kChild | BS_PUSHBUTTON | WS_TABSTOP, 171, 13, 25, 14},
          {"Static", "CORVANE", 103, kChild | SS_ICON, 3, 14, 18, 20},
          {"Static", "QUILLON1", 107, kChild | SS_ICON, 3, 51, 18, 20},
          {"Static", std::string(kAboutNotice), IDC_STATIC, kChild | SS_LEFT, 25, 13, 143, 25},
          {"Static", std::string(kAboutContact), IDC_STATIC, kChild | SS_RIGHT, 117, 50, 79, 34},
          {"Static", "", IDC_STATIC, kChild | SS_BLACKRECT, 3, 42, 195, 2},
          {"Static", std::string(kAboutVersion), 1021, kChild | SS_LEFT, 4, 34, 18, 8},
      }};
  return dialog;
}

BOOL ABOUT(WindowSystem& windows, HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(windows, dialog, wParam);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

int RunAboutBox(MainWindow& main) {
  WindowSystem& windows = main.windows();
  return main.RunDialog(AboutTemplate(),
                        [&windows](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
                          return ABOUT(windows, dialog, message, wParam, lParam);
                        });
}

}  // namespace corvane
