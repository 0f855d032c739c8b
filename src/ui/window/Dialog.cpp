#include "ui/window/Dialog.h"

#include <algorithm>
#include <memory>

#include "platform/loop/MessageLoop.h"
#include "platform/ports/Alerts.h"
#include "ui/window/ButtonControl.h"

namespace corvane {

DialogModel::DialogModel(const DialogTemplate& dialog, DialogUnits units, DLGPROC proc)
    : templateName_(dialog.name),
      faceName_(dialog.faceName),
      pointSize_(dialog.pointSize),
      units_(units),
      proc_(std::move(proc)) {}

LRESULT DialogModel::Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
                          LPARAM lParam) {
  if (proc_) {
    BOOL handled = proc_(window, message, wParam, lParam);
    // WM_INITDIALOG's answer says whether the first control gets the focus;
    // WM_CTLCOLOR's is the brush itself.
    if (message == WM_INITDIALOG) return handled;
    if (handled) return message == WM_CTLCOLOR ? handled : TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;  // the focus goes to the first control that takes it
    case WM_ACTIVATE: {
      // The focus is kept while another window is active and comes back
      // with the activation.
      HWND focus = windows.GetFocus();
      if (wParam == WA_INACTIVE) {
        if (focus && windows.TopLevelOf(focus) == window) savedFocus_ = focus;
      } else if (!focus || windows.TopLevelOf(focus) != window) {
        if (windows.IsWindow(savedFocus_)) windows.SetFocus(savedFocus_);
      }
      return 0;
    }
    case WM_SETFOCUS:
      if (windows.IsWindow(savedFocus_)) windows.SetFocus(savedFocus_);
      return 0;
    case WM_KILLFOCUS:
      return 0;
    case WM_CLOSE:
      windows.SendMessage(window, WM_COMMAND, IDCANCEL,
                          MAKELPARAM(windows.GetDlgItem(window, IDCANCEL), BN_CLICKED));
      return 0;
    case DM_GETDEFID:
      return MAKELRESULT(static_cast<uint16_t>(defaultId_), DC_HASDEFID);
    case DM_SETDEFID:
      defaultId_ = wParam;
      return TRUE;
    case WM_COMMAND:
      return 0;
    default:
      return windows.DefWindowProc(window, message, wParam, lParam);
  }
}

int DialogUnitsToPixelsX(int n, DialogUnits units) {
  return n * units.x / 4;
}

int DialogUnitsToPixelsY(int n, DialogUnits units) {
  return n * units.y / 8;
}

void RegisterDialogClass(WindowSystem& windows) {
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.hCursor = "IDC_ARROW";
  wc.hbrBackground = windows.gdi().GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = std::string(kDialogClass);
  // The model comes with the template (AttachModel), after WM_CREATE.
  wc.lpfnWndProc = [&windows](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlModel* model = windows.Model(window);
    return model ? model->Proc(windows, window, message, wParam, lParam)
                 : windows.DefWindowProc(window, message, wParam, lParam);
  };
  windows.RegisterClass(wc);
}

DialogModel* DialogOf(WindowSystem& windows, HWND window) {
  return windows.ModelOf<DialogModel>(window);
}

void DialogSetFocus(WindowSystem& windows, HWND control) {
  // An edit control selects all its text (DLGC_HASSETSEL), so that typing
  // replaces it.
  if (windows.SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    windows.SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  windows.SetFocus(control);
}

namespace {

// The model of a dialog window comes from its template, not its class.
class DialogWindows {
 public:
  static HWND Create(WindowSystem& windows, const DialogTemplate& dialog, HWND owner, DLGPROC proc,
                     LPARAM initParam) {
    DialogUnits units = windows.screen().FontUnits(dialog.faceName, dialog.pointSize);
    RECT client{0, 0, DialogUnitsToPixelsX(dialog.cx, units),
                DialogUnitsToPixelsY(dialog.cy, units)};
    uint32_t style = dialog.style & ~WS_VISIBLE;
    RECT frame = windows.AdjustWindowRect(client, style, false, false);
    POINT origin = owner ? windows.ClientToScreen(owner, {0, 0}) : POINT{};
    const int screenWidth = windows.GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = windows.GetSystemMetrics(SM_CYSCREEN);
    int x = dialog.centred ? (screenWidth - frame.Width()) / 2
                           : origin.x + DialogUnitsToPixelsX(dialog.x, units);
    int y = dialog.centred ? (screenHeight - frame.Height()) / 2
                           : origin.y + DialogUnitsToPixelsY(dialog.y, units);
    // A dialog that would fall off the screen is moved inside it, its
    // top-left corner kept on it first.
    x = std::max(0, std::min(x, screenWidth - frame.Width()));
    y = std::max(0, std::min(y, screenHeight - frame.Height()));
    HWND window = windows.CreateWindow(kDialogClass, dialog.caption, style, x, y, frame.Width(),
                                       frame.Height(), 0, 0, 0, owner);
    if (!window) return 0;
    windows.AttachModel(window, std::make_unique<DialogModel>(dialog, units, std::move(proc)));
    for (const DialogItemTemplate& item : dialog.items) {
      HWND control = windows.CreateWindow(
          item.className, item.text, item.style | WS_CHILD, DialogUnitsToPixelsX(item.x, units),
          DialogUnitsToPixelsY(item.y, units), DialogUnitsToPixelsX(item.cx, units),
          DialogUnitsToPixelsY(item.cy, units), window, item.id);
      if (!control) {
        windows.DestroyWindow(window);
        return 0;
      }
    }
    HWND first = 0;
    for (HWND control : windows.Children(window)) {
      if ((windows.GetStyle(control) & WS_TABSTOP) && windows.IsWindowEnabled(control)) {
        first = control;
        break;
      }
    }
    if (windows.SendMessage(window, WM_INITDIALOG, first, initParam) && first &&
        windows.IsWindow(first))
      DialogSetFocus(windows, first);
    HWND focus = windows.GetFocus();
    if (auto* model = DialogOf(windows, window);
        model && focus && windows.TopLevelOf(focus) == window)
      model->SaveFocus(focus);
    return windows.IsWindow(window) ? window : 0;
  }
};

}  // namespace

HWND CreateDialogIndirect(WindowSystem& windows, const DialogTemplate& dialog, HWND owner,
                          DLGPROC proc, LPARAM initParam) {
  return DialogWindows::Create(windows, dialog, owner, std::move(proc), initParam);
}

int DialogBoxIndirect(WindowSystem& windows, const DialogTemplate& dialog, HWND owner, DLGPROC proc,
                      LPARAM initParam) {
  HWND window = CreateDialogIndirect(windows, dialog, owner, std::move(proc), initParam);
  if (!window) return -1;
  bool ownerWasEnabled = owner && windows.IsWindowEnabled(owner);
  if (ownerWasEnabled) windows.EnableWindow(owner, false);
  HWND previouslyActive = windows.GetActiveWindow();
  bool managed = windows.screen().ManagesActivation();
  windows.ShowWindow(window, SW_SHOW);
  if (managed && windows.IsWindow(window)) windows.SetActiveWindow(window);
  // The dialog manager's modal loop: the screen shows the dialog and feeds
  // it input while the loop serves everything else (DDE, timers, signals).
  auto ended = [&windows, window] {
    DialogModel* model = DialogOf(windows, window);
    return !model || model->ended();
  };
  windows.screen().ShowModal(windows, window);
  if (MessageLoop* loop = windows.loop(); loop && !ended()) {
    DialogOf(windows, window)->SetLoopRunning(true);
    loop->RunUntil(ended);
    if (DialogModel* model = DialogOf(windows, window)) model->SetLoopRunning(false);
  }
  DialogModel* model = DialogOf(windows, window);
  // Without an answer (no loop, or the loop was told to quit) the dialog is
  // cancelled.
  if (model && !model->ended()) model->End(IDCANCEL);
  windows.screen().HideModal(windows, window);
  int result = model ? model->result() : IDCANCEL;
  if (ownerWasEnabled && windows.IsWindow(owner)) windows.EnableWindow(owner, true);
  windows.DestroyWindow(window);
  if (managed && previouslyActive && previouslyActive != window &&
      windows.IsWindow(previouslyActive)) {
    // Given back after the command that opened the dialog has returned.
    if (MessageLoop* loop = windows.loop()) {
      loop->Post([&windows, previouslyActive] {
        if (windows.IsWindow(previouslyActive) && windows.GetActiveWindow() == 0)
          windows.SetActiveWindow(previouslyActive);
      });
    } else {
      windows.MarkActive(previouslyActive);
    }
  }
  return result;
}

BOOL EndDialog(WindowSystem& windows, HWND dialog, int result) {
  DialogModel* model = DialogOf(windows, dialog);
  if (!model) return FALSE;
  model->End(result);
  // The modal loop looks at its dialog again after a message: one comes,
  // whatever input (a widget's, say) ended the dialog.
  MessageLoop* loop = windows.loop();
  if (loop && model->loopRunning()) loop->Post([] {});
  return TRUE;
}

std::vector<HWND> OpenDialogs(const WindowSystem& windows) {
  std::vector<HWND> open;
  for (HWND window : windows.Windows()) {
    auto* model = windows.ModelOf<DialogModel>(window);
    if (model && !model->ended()) open.push_back(window);
  }
  return open;
}

namespace {

bool Usable(WindowSystem& windows, HWND control) {
  return windows.IsWindowVisible(control) && windows.IsWindowEnabled(control);
}

// The next (or previous) control of the dialog that the test accepts,
// from the control on, round the dialog.
HWND Neighbour(WindowSystem& windows, HWND dialog, HWND control, int step,
               bool (*accept)(WindowSystem&, HWND)) {
  std::vector<HWND> controls = windows.Children(dialog);
  auto count = static_cast<int>(controls.size());
  int at =
      static_cast<int>(std::find(controls.begin(), controls.end(), control) - controls.begin());
  for (int i = 1; i <= count; ++i) {
    HWND candidate = controls[static_cast<std::size_t>(((at + step * i) % count + count) % count)];
    if (accept(windows, candidate)) return candidate;
  }
  return 0;
}

bool TabStop(WindowSystem& windows, HWND control) {
  return Usable(windows, control) && (windows.GetStyle(control) & WS_TABSTOP);
}

}  // namespace

bool DialogKey(WindowSystem& windows, HWND control, WPARAM virtualKey) {
  HWND dialog = windows.TopLevelOf(control);
  if (!DialogOf(windows, dialog) || dialog == control) return false;
  LRESULT code = windows.SendMessage(control, WM_GETDLGCODE, virtualKey, 0);
  if (code & DLGC_WANTALLKEYS) return false;
  switch (virtualKey) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      const int step = windows.IsKeyHeld(VK_SHIFT) ? -1 : 1;
      if (HWND next = Neighbour(windows, dialog, control, step, &TabStop))
        DialogSetFocus(windows, next);
      return true;
    }
    case VK_RETURN: {
      int id = 0;
      if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        id = windows.GetId(control);
      } else {
        LRESULT def = windows.SendMessage(dialog, DM_GETDEFID, 0, 0);
        id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
      }
      HWND button = windows.GetDlgItem(dialog, id);
      if (button && !Usable(windows, button)) return true;
      windows.SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id),
                          MAKELPARAM(button, BN_CLICKED));
      return true;
    }
    case VK_ESCAPE: {
      HWND button = windows.GetDlgItem(dialog, IDCANCEL);
      windows.SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(button, BN_CLICKED));
      return true;
    }
    case VK_UP:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      // Within the group of the control.
      std::vector<HWND> controls = windows.Children(dialog);
      auto at = std::find(controls.begin(), controls.end(), control);
      std::size_t index = static_cast<std::size_t>(at - controls.begin());
      std::size_t first = index;
      while (first > 0 && !(windows.GetStyle(controls[first]) & WS_GROUP)) --first;
      std::size_t last = index;
      while (last + 1 < controls.size() && !(windows.GetStyle(controls[last + 1]) & WS_GROUP))
        ++last;
      std::size_t size = last - first + 1;
      for (std::size_t i = 1; i < size; ++i) {
        std::size_t offset = virtualKey == VK_DOWN ? i : size - i;
        HWND candidate = controls[first + (index - first + offset) % size];
        if (!Usable(windows, candidate)) continue;
        DialogSetFocus(windows, candidate);
        auto* button = windows.ModelOf<ButtonModel>(candidate);
        if (button && button->type(windows, candidate) == BS_AUTORADIOBUTTON) {
          windows.SendMessage(candidate, WM_LBUTTONDOWN, 0, 0);
          windows.SendMessage(candidate, WM_LBUTTONUP, 0, 0);
        }
        break;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace corvane
