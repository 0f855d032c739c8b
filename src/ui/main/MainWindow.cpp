#include "ui/main/MainWindow.h"

#include <utility>

#include "command/CommandInterpreter.h"
#include "path/PathEngine.h"
#include "platform/text/AsciiCase.h"
#include "ui/main/ButtonBar.h"
#include "ui/main/CommandEdit.h"
#include "ui/main/Frames.h"
#include "ui/main/MainMenu.h"
#include "ui/main/StatusBar.h"
#include "ui/main/StatusLogo.h"
#include "ui/main/VariableList.h"
#include "ui/window/EditControl.h"
#include "ui/window/MessageBox.h"

namespace corvane {
namespace {

constexpr uint32_t kMainStyle = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The bars' heights, and the tab stop of the output pane in template units.
constexpr int kButtonBarHeight = 31;
constexpr int kStatusBarHeight = 35;
constexpr int kPaneTabStop = 64;
// The output pane's frame takes in its vertical scroll bar.
constexpr int kPaneScrollBar = 17;

// A child window as it is made: class, text, id, style and place.
struct Child {
  const char* className;
  const char* text;
  int id;
  uint32_t style;
  int x, y, cx, cy;  // dialog units
};

// The main window's children, in the order they are made.
constexpr Child kCommandEdit{
    "edit", "", ID_COMMANDEDIT, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 4, 19,
    216,    11};
constexpr Child kOutputPane{"edit",
                            "",
                            ID_COMMANDEDIT,
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                                ES_AUTOVSCROLL | ES_OEMCONVERT | ES_READONLY,
                            4,
                            35,
                            234,
                            120};
constexpr Child kVariableList{"listbox",
                              "",
                              ID_VARLIST,
                              WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT |
                                  LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT,
                              4,
                              35,
                              234,
                              120};
constexpr Child kOkButton{
    "button", "Ok", ID_OK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 224, 17, 16, 14};

}  // namespace

MainWindow::MainWindow(WindowSystem& windows)
    : windows_(windows),
      buttonBarProc_(std::make_unique<ButtonBar>(*this)),
      statusBarProc_(std::make_unique<StatusBar>(*this)),
      commandEditProc_(std::make_unique<CommandEdit>(*this)),
      variables_(std::make_unique<VariableList>(*this)) {
  commandBuffer_.reserve(kCommandBufferSize);
}

MainWindow::~MainWindow() {
  // The procedures go with this object: the windows must not call them.
  if (windows_.IsWindow(hwnd_)) windows_.DestroyWindow(hwnd_);
}

bool MainWindow::RegisterClasses() {
  windows_.RegisterMenu(MakeMainMenu());
  windows_.gdi().RegisterBitmap(std::string(kStatusLogoName), kStatusLogoWidth, kStatusLogoHeight,
                                MakeStatusLogo);

  WNDCLASS main;
  main.style = CS_OWNDC;
  main.lpfnWndProc = [this](HWND h, UINT m, WPARAM w, LPARAM l) { return MAINWNDPROC(h, m, w, l); };
  main.hIcon = "CORVANE";
  main.hCursor = "IDC_ARROW";
  main.hbrBackground = windows_.gdi().GetStockObject(LTGRAY_BRUSH);
  main.lpszMenuName = std::string(kMainMenu);
  main.lpszClassName = std::string(kMainClass);

  WNDCLASS bar;
  bar.style = CS_BYTEALIGNCLIENT | CS_HREDRAW | CS_VREDRAW;
  bar.lpfnWndProc = [this](HWND h, UINT m, WPARAM w, LPARAM l) {
    return buttonBarProc_->BUTTONBARWNDPROC(h, m, w, l);
  };
  bar.hCursor = "IDC_ARROW";
  bar.hbrBackground = windows_.gdi().GetStockObject(GRAY_BRUSH);
  bar.lpszClassName = std::string(kButtonBarClass);

  WNDCLASS status = bar;
  status.lpfnWndProc = [this](HWND h, UINT m, WPARAM w, LPARAM l) {
    return statusBarProc_->STATUSBARWNDPROC(h, m, w, l);
  };
  status.hbrBackground = windows_.gdi().GetStockObject(LTGRAY_BRUSH);
  status.lpszClassName = std::string(kStatusBarClass);

  return windows_.RegisterClass(main) && windows_.RegisterClass(bar) &&
         windows_.RegisterClass(status);
}

void MainWindow::AttachEngine(CommandInterpreter& interpreter, EnvContext& env) {
  interpreter_ = &interpreter;
  env_ = &env;
}

void MainWindow::SetMessageHandler(UINT message, MessageHandler handler) {
  messageHandlers_[message] = std::move(handler);
}

void MainWindow::SetCommandHandler(int id, CommandHandler handler) {
  commandHandlers_[id] = std::move(handler);
}

void MainWindow::SetRequestListener(std::function<void(WindowRequest)> listener) {
  requestListener_ = std::move(listener);
}

bool MainWindow::Create(std::string_view startupMode, int showCommand) {
  DialogUnits units = windows_.screen().SystemFontUnits();
  // Signed division for the window's own rectangle.
  int x = 13 * units.x;
  int y = 35 * units.y / 8;
  int cx = 243 * units.x / 4;
  int cy = 195 * units.y / 8;
  hwnd_ = windows_.CreateWindow(kMainClass, kMainCaption, kMainStyle, x, y, cx, cy, 0, 0);
  if (!hwnd_) return false;
  std::string_view shown = startupMode.substr(0, 3);
  if (EqualsIgnoringCase(shown, "Hid")) return true;
  windows_.ShowWindow(hwnd_, EqualsIgnoringCase(shown, "Min") ? SW_MINIMIZE : showCommand);
  windows_.UpdateWindow(hwnd_);
  // Shown without a window manager, the window is active without WM_ACTIVATE
  // (the start-up command's output stays in the pane); the focus goes where
  // the activation would put it.
  if (windows_.GetActiveWindow() == hwnd_ && !windows_.GetFocus() && !windows_.IsIconic(hwnd_))
    FocusCommandEdit();
  return true;
}

void MainWindow::CreateChildWindows() {
  auto units = windows_.screen().SystemFontUnits();
  // Dialog units to pixels in unsigned 16-bit arithmetic, rounded down.
  auto px = [&](int n) { return static_cast<int>(static_cast<uint16_t>(n * units.x) / 4u); };
  auto py = [&](int n) { return static_cast<int>(static_cast<uint16_t>(n * units.y) / 8u); };
  auto make = [&](const Child& child) {
    return windows_.CreateWindow(child.className, child.text, child.style, px(child.x), py(child.y),
                                 px(child.cx), py(child.cy), hwnd_, child.id);
  };
  commandEdit_ = make(kCommandEdit);
  commandEditProc_->Install(commandEdit_);
  windows_.SendMessage(commandEdit_, EM_LIMITTEXT, static_cast<WPARAM>(kCommandRoom), 0);
  outputPane_ = make(kOutputPane);
  int tabStop = kPaneTabStop;
  windows_.SendMessage(outputPane_, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
  windows_.SendMessage(outputPane_, EM_LIMITTEXT, 0, 0);
  variableList_ = make(kVariableList);
  okButton_ = make(kOkButton);
  windows_.CreateWindow("listbox", "", WS_CHILD, 0, 0, 0, 0, hwnd_, ID_UNDOLIST);
  windows_.CreateWindow("listbox", "", WS_CHILD, 0, 0, 0, 0, hwnd_, ID_PREVLIST);
  buttonBarWindow_ =
      windows_.CreateWindow(kButtonBarClass, "ButtonBar", WS_CHILD, 0, 0, 0, 0, hwnd_, 0);
  buttonBarProc_->CreateButtons(buttonBarWindow_);
  statusBarWindow_ =
      windows_.CreateWindow(kStatusBarClass, "StatusBar", WS_CHILD, 0, 0, 0, 0, hwnd_, 0);
  statusBarProc_->CreateFields(statusBarWindow_);
}

std::string MainWindow::PaneText() const {
  std::optional<WindowInfo> pane = windows_.Info(outputPane_);
  return pane ? pane->text : std::string();
}

std::string MainWindow::StatusFieldText(int id) const {
  std::optional<WindowInfo> field = windows_.Info(windows_.GetDlgItem(statusBarWindow_, id));
  return field ? field->text : std::string();
}

void MainWindow::Destroy() {
  if (windows_.IsWindow(hwnd_)) windows_.DestroyWindow(hwnd_);
}

void MainWindow::SetCommandBuffer(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  commandBuffer_.assign(text.substr(0, kCommandRoom));
}

void MainWindow::FocusCommandEdit() {
  if (windows_.IsWindow(commandEdit_)) windows_.SetFocus(commandEdit_);
}

int MainWindow::RunDialog(const DialogTemplate& dialog, DLGPROC proc, LPARAM initParam) {
  // A dialog waits for the user: nobody else is kept from the machine.
  std::optional<MemoryLock::Suspend> suspended;
  if (memoryLock_) suspended.emplace(*memoryLock_);
  int result = DialogBoxIndirect(windows_, dialog, hwnd_, std::move(proc), initParam);
  FocusCommandEdit();
  return result;
}

void MainWindow::Command1() {
  SetCommandBuffer(windows_.GetWindowText(commandEdit_, kCommandBufferSize));
  if (mode_ == Mode::Set) {
    windows_.SendMessage(hwnd_, WM_COMMAND, CMD_RUN_SET, 0);
    return;
  }
  Command101();
}

void MainWindow::RunChange(ChangeKind kind, std::string_view text,
                           const std::function<void()>& run) {
  if (changeScope_) {
    changeScope_(kind, text, run);
  } else {
    run();
  }
}

void MainWindow::RefreshAfterOutsideChange() {
  if (!interpreter_ || !hwnd_) return;
  if (mode_ == Mode::Set) {
    variables_->Fill();
  } else {
    // The figures as a command line leaves them: of the list loaded from
    // the block, which goes again afterwards.
    PathEngine& engine = interpreter_->engine;
    ClearList(engine);
    LoadList(engine);
    ShowStatusFigures(engine);
    ClearList(engine);
  }
}

void MainWindow::Command101() {
  if (interpreter_) {
    std::optional<MemoryLock::Hold> hold;
    if (memoryLock_) hold.emplace(*memoryLock_);
    // The split works in place: the text as typed is kept for the scope.
    const std::string typed = commandBuffer_.substr(0, commandBuffer_.find('\0'));
    RunChange(ChangeKind::CommandLine, typed,
              [&] { interpreter_->TokenizeCommand(commandBuffer_); });
  }
  windows_.SetDlgItemText(hwnd_, ID_COMMANDEDIT, "");
  if (hwnd_ && windows_.GetActiveWindow() == hwnd_) FocusCommandEdit();
}

uint16_t MainWindow::Command109() {
  std::optional<MemoryLock::Hold> hold;
  if (memoryLock_) hold.emplace(*memoryLock_);
  uint16_t result = 0;
  const std::string typed = commandBuffer_.substr(0, commandBuffer_.find('\0'));
  RunChange(ChangeKind::CommandLine, typed, [&] { result = variables_->RunAssignment(); });
  return result;
}

LRESULT MainWindow::MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Known from the first message on, so that WM_CREATE can make the children.
  if (message == WM_CREATE) hwnd_ = window;
  if (auto handler = messageHandlers_.find(message); handler != messageHandlers_.end())
    return handler->second(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      if (windows_.IsWindow(buttonBarWindow_))
        windows_.MoveWindow(buttonBarWindow_, 0, 0, LOWORD(lParam), kButtonBarHeight, true);
      return 0;
    case WM_ACTIVATE:
      if (wParam != WA_INACTIVE && HIWORD(lParam) == 0) {
        if (mode_ == Mode::Set) {
          variables_->Fill();
        } else {
          windows_.SendMessage(window, WM_COMMAND, CMD_RUN_EDIT, 0);
        }
        FocusCommandEdit();
      }
      return 0;
    case WM_PAINT:
      Paint();
      return windows_.DefWindowProc(window, message, wParam, lParam);
    case WM_VKEYTOITEM:
      if (static_cast<HWND>(LOWORD(lParam)) == variableList_) {
        if (wParam == VK_ESCAPE) {
          windows_.SetDlgItemText(hwnd_, ID_COMMANDEDIT, "");
          FocusCommandEdit();
        } else if (wParam == VK_TAB) {
          FocusCommandEdit();
        } else if (wParam == VK_RETURN) {
          windows_.SendMessage(window, WM_COMMAND, ID_VARLIST, MAKELPARAM(0, LBN_DBLCLK));
        }
      }
      return -1;
    case WM_COMMAND:
      return OnCommand(wParam, lParam);
    default:
      return windows_.DefWindowProc(window, message, wParam, lParam);
  }
}

LRESULT MainWindow::OnCommand(WPARAM id, LPARAM lParam) {
  switch (id) {
    case CMD_RUN_EDIT:
      Command1();
      return 0;
    case CMD_RUN_PATH:
      Command101();
      return 0;
    case CMD_RUN_SET:
      Command109();
      return 0;
    case ID_COMMANDEDIT:
      return 0;
    case ID_VARLIST:
      if (HIWORD(lParam) == LBN_DBLCLK) variables_->CopySelectedToEdit();
      return 0;
    case CMD_EXIT:
      windows_.SendMessage(hwnd_, WM_CLOSE, 0, 0);
      return 0;
    default:
      break;
  }
  if (auto handler = commandHandlers_.find(id); handler != commandHandlers_.end()) {
    CommandHandler run = handler->second;
    RunChange(ChangeKind::Menu, "menu command " + std::to_string(id), run);
    FocusCommandEdit();
    return 0;
  }
  // The dialogs' commands, and the Undo button's, until they are plugged in.
  if (id == CMD_ABOUT || id == CMD_OPEN || id == CMD_SAVE || id == CMD_SETTINGS || id == CMD_HELP ||
      id == ID_BUTTON_UNDO) {
    FocusCommandEdit();
    return 0;
  }
  return windows_.DefWindowProc(hwnd_, WM_COMMAND, id, lParam);
}

void MainWindow::PlaceBar(HWND bar, int y, int height) {
  RECT client = windows_.GetClientRect(hwnd_);
  windows_.UpdateWindow(bar);
  windows_.BringWindowToTop(bar);
  windows_.MoveWindow(bar, 0, y < 0 ? client.bottom + y : y, client.right, height, true);
  windows_.ShowWindow(bar, SW_SHOWNORMAL);
}

void MainWindow::Paint() {
  if (!(windows_.IsIconic(hwnd_) && windows_.IsWindowVisible(hwnd_))) {
    PlaceBar(buttonBarWindow_, 0, kButtonBarHeight);
    PlaceBar(statusBarWindow_, -kStatusBarHeight, kStatusBarHeight);
  }
  windows_.SetWindowText(hwnd_, kMainCaption);
  DrawRaisedFrame(windows_, hwnd_);
  DrawSunkenFrame(windows_, outputPane_, kPaneScrollBar);
  DrawSunkenFrame(windows_, commandEdit_, 0);
}

void MainWindow::Append(std::string_view text) {
  if (!windows_.IsWindow(outputPane_)) return;
  if (text.size() > kPaneRoom) text = text.substr(text.size() - kPaneRoom);
  // The pane's own way: what it drops is not moved at every line.
  if (auto* pane = windows_.ModelOf<EditModel>(outputPane_);
      pane && pane->AppendKeepingNewest(windows_, outputPane_, text, kPaneRoom))
    return;
  auto length = static_cast<std::size_t>(windows_.SendMessage(outputPane_, WM_GETTEXTLENGTH, 0, 0));
  if (length + text.size() > kPaneRoom) {
    // The pane keeps the newest text: the oldest goes, up to the end of the
    // line in which the cut falls.
    std::size_t drop = length + text.size() - kPaneRoom;
    std::string pane = windows_.GetWindowText(outputPane_, length + 1);
    std::size_t lineEnd = pane.find("\r\n", drop);
    if (lineEnd != std::string::npos) drop = lineEnd;
    windows_.SendMessage(outputPane_, EM_SETSEL, 0,
                         MAKELPARAM(0, static_cast<uint16_t>(std::min<std::size_t>(drop, 0xFFFE))));
    windows_.SendMessage(outputPane_, EM_REPLACESEL, 0, TextParam(""));
    windows_.SendMessage(outputPane_, EM_SETSEL, 0, MAKELPARAM(0xFFFE, 0xFFFE));
  }
  std::string zeroEnded(text);
  windows_.SendMessage(outputPane_, EM_REPLACESEL, 0, TextParam(zeroEnded.c_str()));
}

void MainWindow::Clear() {
  if (windows_.IsWindow(outputPane_)) windows_.SetWindowText(outputPane_, "");
}

void MainWindow::MessageBeep(Beep beep) {
  windows_.MessageBeep(beep == Beep::Asterisk ? MB_ICONASTERISK : kBeepStandard);
}

int MainWindow::MessageBox(bool owned, std::string_view text, std::string_view caption,
                           unsigned style) {
  // A modal box waits for the user: nobody else is kept from the machine
  // meanwhile.
  std::optional<MemoryLock::Suspend> suspended;
  if (memoryLock_) suspended.emplace(*memoryLock_);
  // A box whose owner is gone has no owner.
  HWND owner = owned && windows_.IsWindow(hwnd_) ? hwnd_ : 0;
  return corvane::MessageBox(windows_, owner, text, caption, style);
}

void MainWindow::ClearCommandEdit() {
  if (windows_.IsWindow(hwnd_)) windows_.SetDlgItemText(hwnd_, ID_COMMANDEDIT, "");
}

void MainWindow::FlashWindow() {
  if (windows_.IsWindow(hwnd_)) windows_.FlashWindow(hwnd_, true);
}

void MainWindow::SetStatusField(int id, int value) {
  if (id == ID_ENVFREE) StoreFreeSpaceFigure(static_cast<uint16_t>(value));
  if (windows_.IsWindow(statusBarWindow_))
    windows_.SetDlgItemInt(statusBarWindow_, id, value, true);
}

void MainWindow::SetCaption(std::string_view caption) {
  if (windows_.IsWindow(hwnd_)) windows_.SetWindowText(hwnd_, caption);
}

void MainWindow::Request(WindowRequest request) {
  bool exists = windows_.IsWindow(hwnd_);
  switch (request) {
    case WindowRequest::Hide:
      if (exists) windows_.ShowWindow(hwnd_, SW_HIDE);
      break;
    case WindowRequest::Unhide:
      if (exists) {
        windows_.ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        PlaceBar(buttonBarWindow_, 0, kButtonBarHeight);
      }
      break;
    case WindowRequest::Minimize:
      if (exists) windows_.ShowWindow(hwnd_, SW_MINIMIZE);
      break;
    case WindowRequest::Restore:
      if (exists) windows_.ShowWindow(hwnd_, SW_RESTORE);
      break;
    case WindowRequest::Close:
      if (exists) windows_.SendMessage(hwnd_, WM_CLOSE, 0, 0);
      break;
    case WindowRequest::Help:
      if (exists) windows_.SendMessage(hwnd_, WM_COMMAND, CMD_HELP, 0);
      break;
    case WindowRequest::BeginBusy:
    case WindowRequest::EndBusy:
      // The hourglass: nothing to show without a pointer.
      break;
  }
  if (requestListener_) requestListener_(request);
}

}  // namespace corvane
