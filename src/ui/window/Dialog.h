#pragma once
// Dialogs from templates: a template is data in dialog units, laid out in
// the units of the template's font (Screen::FontUnits). DialogBox runs the
// dialog modally, nested in its caller, until EndDialog: the screen shows it
// (Screen::ShowModal) and the window layer runs the message loop until it
// ends (MessageLoop::RunUntil), so that DDE, timers and signals are served
// meanwhile, as by user32's dialog manager; the owner is disabled meanwhile. The dialog window
// (class "#32770") calls the dialog procedure first and does the rest itself (DefDlgProc): WM_CLOSE
// as Cancel, the default button id. DialogKey is the dialog manager's keyboard (Enter, Escape, Tab,
// arrows), which UserInput applies to controls of a dialog before the control sees the key.
//
// When the screen has a window manager (Screen::ManagesActivation), the
// dialog takes the activation and its owner gets it back after the dialog
// has gone, through the message loop: never nested inside the command that
// opened the dialog.

#include <string>
#include <string_view>
#include <vector>

#include "ui/window/WindowSystem.h"

namespace corvane {

constexpr std::string_view kDialogClass = "#32770";

struct DialogItemTemplate {
  std::string className;
  std::string text;
  int id = 0;
  uint32_t style = 0;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
};

struct DialogTemplate {
  std::string name;  // the resource's name ("OptionsDlg")
  uint32_t style = 0;
  int x = 0;  // dialog units from the owner's client origin
  int y = 0;
  int cx = 0;  // the client area, in dialog units
  int cy = 0;
  std::string caption;
  int pointSize = 8;
  std::string faceName = "MS Sans Serif";
  std::vector<DialogItemTemplate> items;
  bool centred = false;  // in the middle of the screen, not at x and y (a message box)
};

// The state of a dialog window.
class DialogModel final : public ControlModel {
 public:
  DialogModel(const DialogTemplate& dialog, DialogUnits units, DLGPROC proc);
  LRESULT Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
               LPARAM lParam) override;

  const std::string& templateName() const { return templateName_; }
  // The template's font, in whose units the dialog is laid out.
  const std::string& faceName() const { return faceName_; }
  int pointSize() const { return pointSize_; }
  DialogUnits units() const { return units_; }
  bool ended() const { return ended_; }
  int result() const { return result_; }
  void End(int result) {
    ended_ = true;
    result_ = result;
  }
  // The window layer's modal loop runs for the dialog.
  bool loopRunning() const { return loopRunning_; }
  void SetLoopRunning(bool running) { loopRunning_ = running; }

 private:
  std::string templateName_;
  std::string faceName_;
  int pointSize_;
  DialogUnits units_;
  DLGPROC proc_;
  bool ended_ = false;
  bool loopRunning_ = false;
  int result_ = 0;
  int defaultId_ = 1;  // IDOK
  HWND savedFocus_ = 0;

 public:
  // The control that has the focus while the dialog is active.
  void SaveFocus(HWND control) { savedFocus_ = control; }
};

void RegisterDialogClass(WindowSystem& windows);

// Dialog units to pixels: n * units.x / 4 across, n * units.y / 8 down.
int DialogUnitsToPixelsX(int n, DialogUnits units);
int DialogUnitsToPixelsY(int n, DialogUnits units);

// The dialog made, its controls made and WM_INITDIALOG sent; not yet shown.
// 0 when it cannot be made.
HWND CreateDialogIndirect(WindowSystem& windows, const DialogTemplate& dialog, HWND owner,
                          DLGPROC proc, LPARAM initParam = 0);
// The modal dialog: its result (EndDialog's), or -1 when it cannot be made.
int DialogBoxIndirect(WindowSystem& windows, const DialogTemplate& dialog, HWND owner, DLGPROC proc,
                      LPARAM initParam = 0);
BOOL EndDialog(WindowSystem& windows, HWND dialog, int result);
DialogModel* DialogOf(WindowSystem& windows, HWND window);
// The modal dialogs open, the innermost last.
std::vector<HWND> OpenDialogs(const WindowSystem& windows);

// The dialog manager moves the focus: an edit control gets it with all its
// text selected.
void DialogSetFocus(WindowSystem& windows, HWND control);

// The dialog manager's handling of a key stroke at a control of a dialog:
// true when it took the key.
bool DialogKey(WindowSystem& windows, HWND control, WPARAM virtualKey);

}  // namespace corvane
