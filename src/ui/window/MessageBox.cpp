#include "ui/window/MessageBox.h"

#include <algorithm>

#include "platform/ports/Alerts.h"
#include "ui/window/Dialog.h"

namespace corvane {
namespace {

constexpr int kMargin = 8;  // dialog units
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 6;
constexpr int kIconUnits = 16;  // a 32-pixel icon in the system font's units
constexpr std::string_view kStyleProp = "MessageBoxStyle";

struct ButtonSpec {
  int id;
  const char* text;
};

std::vector<ButtonSpec> ButtonsOf(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    default:
      return {{IDOK, "OK"}};
  }
}

const char* IconOf(unsigned style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
      return "IDI_HAND";
    case MB_ICONQUESTION:
      return "IDI_QUESTION";
    case MB_ICONEXCLAMATION:
      return "IDI_EXCLAMATION";
    case MB_ICONASTERISK:
      return "IDI_ASTERISK";
    default:
      return nullptr;
  }
}

DialogTemplate BoxTemplate(std::string_view text, std::string_view caption, unsigned style) {
  std::size_t longest = 0;
  int lines = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    longest = std::max(longest, end - start);
    ++lines;
    start = end + 1;
  }
  std::vector<ButtonSpec> buttons = ButtonsOf(style);
  const char* icon = IconOf(style);
  int textX = kMargin + (icon ? kIconUnits + kMargin : 0);
  int textWidth = static_cast<int>(longest) * 4;
  int textHeight = lines * 8;
  int bodyHeight = std::max(textHeight, icon ? kIconUnits : 0);
  int buttonsWidth = static_cast<int>(buttons.size()) * kButtonWidth +
                     (static_cast<int>(buttons.size()) - 1) * kButtonGap;
  int width = std::max({textX + textWidth + kMargin, buttonsWidth + 2 * kMargin,
                        static_cast<int>(caption.size()) * 4 + 2 * kMargin});
  int buttonsY = kMargin + bodyHeight + kMargin;

  DialogTemplate box;
  box.name = std::string(kMessageBoxTemplate);
  box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  box.cx = width;
  box.cy = buttonsY + kButtonHeight + kMargin;
  box.caption = std::string(caption);
  box.faceName = "System";
  if (icon)
    box.items.push_back({"Static", icon, IDC_MSGICON, WS_VISIBLE | SS_ICON, kMargin, kMargin,
                         kIconUnits, kIconUnits});
  box.items.push_back({"Static", std::string(text), IDC_STATIC, WS_VISIBLE | SS_LEFT, textX,
                       kMargin, textWidth, textHeight});
  unsigned defaultIndex = (style & MB_DEFMASK) >> 8;
  if (defaultIndex >= buttons.size()) defaultIndex = 0;
  int x = (width - buttonsWidth) / 2;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    uint32_t buttonStyle = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                           (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    box.items.push_back({"button", buttons[i].text, buttons[i].id, buttonStyle, x, buttonsY,
                         kButtonWidth, kButtonHeight});
    x += kButtonWidth + kButtonGap;
  }
  return box;
}

}  // namespace

int MessageBox(WindowSystem& windows, HWND owner, std::string_view text, std::string_view caption,
               unsigned style) {
  std::vector<ButtonSpec> buttons = ButtonsOf(style);
  bool hasCancel = std::any_of(buttons.begin(), buttons.end(),
                               [](const ButtonSpec& b) { return b.id == IDCANCEL; });
  bool onlyOk = buttons.size() == 1;
  unsigned defaultIndex = (style & MB_DEFMASK) >> 8;
  if (defaultIndex >= buttons.size()) defaultIndex = 0;
  int defaultId = buttons[defaultIndex].id;
  DLGPROC proc = [&windows, hasCancel, onlyOk, defaultId, style](HWND box, UINT message,
                                                                 WPARAM wParam, LPARAM) -> BOOL {
    if (message == WM_INITDIALOG) {
      windows.SetProp(box, kStyleProp, static_cast<std::intptr_t>(style));
      windows.SendMessage(box, DM_SETDEFID, static_cast<WPARAM>(defaultId), 0);
      windows.SetFocus(windows.GetDlgItem(box, defaultId));
      return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = wParam;
    if (id == IDCANCEL && !hasCancel) {
      if (onlyOk) EndDialog(windows, box, IDOK);
      return TRUE;
    }
    if (windows.GetDlgItem(box, id)) EndDialog(windows, box, id);
    return TRUE;
  };

  // A task-modal box without an owner covers every window of the program.
  std::vector<HWND> disabled;
  if (!owner && (style & MB_TASKMODAL)) {
    for (HWND window : windows.Windows()) {
      if (!windows.GetParent(window) && windows.IsWindowEnabled(window)) {
        windows.EnableWindow(window, false);
        disabled.push_back(window);
      }
    }
  }
  DialogTemplate box = BoxTemplate(text, caption, style);
  // Centred on the screen, frame and caption included.
  box.centred = true;
  int answer = DialogBoxIndirect(windows, box, owner, proc);
  for (HWND window : disabled)
    if (windows.IsWindow(window)) windows.EnableWindow(window, true);
  return answer;
}

bool IsMessageBox(WindowSystem& windows, HWND dialog) {
  DialogModel* model = DialogOf(windows, dialog);
  return model && model->templateName() == kMessageBoxTemplate;
}

std::string MessageBoxText(WindowSystem& windows, HWND dialog) {
  return windows.GetDlgItemText(dialog, IDC_STATIC);
}

std::vector<int> MessageBoxButtons(WindowSystem& windows, HWND dialog) {
  std::vector<int> ids;
  for (HWND control : windows.Children(dialog)) {
    std::optional<WindowInfo> info = windows.Info(control);
    if (info && info->className == "button") ids.push_back(info->id);
  }
  return ids;
}

unsigned MessageBoxStyle(WindowSystem& windows, HWND dialog) {
  return static_cast<unsigned>(windows.GetProp(dialog, kStyleProp));
}

int MessageBoxDefault(WindowSystem& windows, HWND dialog) {
  LRESULT def = windows.SendMessage(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

}  // namespace corvane
