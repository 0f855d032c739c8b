#include "ui/window/WindowSystem.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/loop/MessageLoop.h"
#include "platform/text/AsciiCase.h"
#include "ui/window/Dialog.h"
#include "ui/window/StandardControls.h"

namespace corvane {
namespace {

// SendMessage nests as on Windows; a procedure that sends itself without
// end stops here instead of overflowing the stack.
constexpr int kSendDepthLimit = 512;
// Paints that invalidate again are repainted, but not without end.
constexpr int kPaintPasses = 4;

}  // namespace

WindowSystem::WindowSystem(Screen& screen, MessageLoop* loop) : screen_(screen), loop_(loop) {
  // The system's own classes: the standard controls and the dialog's.
  RegisterStandardControls(*this);
  RegisterDialogClass(*this);
}

WindowSystem::~WindowSystem() {
  // Windows still there go without their procedures: the objects behind
  // them may be gone already.
  for (HWND hwnd : order_) {
    Window& window = *windows_[hwnd];
    window.proc = nullptr;
    if (window.ownDc) gdi_.DeleteDC(window.ownDc);
  }
  for (const auto& [key, interval] : timers_)
    if (loop_) loop_->KillTimer(key.first, key.second);
}

void WindowSystem::AddObserver(WindowObserver* observer) {
  observers_.push_back(observer);
}

void WindowSystem::RemoveObserver(WindowObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void WindowSystem::Notify(HWND window, WindowChange change) {
  for (WindowObserver* observer : observers_) observer->Changed(window, change);
}

void WindowSystem::NotifyTextReplaced(HWND window, std::size_t from, std::size_t count,
                                      std::string_view inserted) {
  for (WindowObserver* observer : observers_) observer->TextReplaced(window, from, count, inserted);
  Notify(window, WindowChange::Text);
}

void WindowSystem::NotifyParent(HWND control, uint16_t code) {
  const Window* found = Find(control);
  if (!found || !found->info.parent) return;
  SendMessage(found->info.parent, WM_COMMAND, static_cast<WPARAM>(found->info.id),
              MAKELPARAM(control, code));
}

WindowSystem::Window* WindowSystem::Find(HWND window) {
  if (window >= windows_.size()) return nullptr;
  Window* found = windows_[window].get();
  return found && !found->destroyed ? found : nullptr;
}

const WindowSystem::Window* WindowSystem::Find(HWND window) const {
  if (window >= windows_.size()) return nullptr;
  const Window* found = windows_[window].get();
  return found && !found->destroyed ? found : nullptr;
}

const WindowSystem::WindowClass* WindowSystem::FindClass(std::string_view name) const {
  auto it = classes_.find(LowerAscii(name));
  return it == classes_.end() ? nullptr : &it->second;
}

bool WindowSystem::RegisterClass(const WNDCLASS& windowClass) {
  return RegisterControlClass(windowClass, nullptr);
}

bool WindowSystem::RegisterControlClass(WNDCLASS windowClass, ModelFactory factory) {
  std::string key = LowerAscii(windowClass.lpszClassName);
  if (key.empty() || classes_.count(key)) return false;
  if (factory && !windowClass.lpfnWndProc) {
    windowClass.lpfnWndProc = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
      ControlModel* model = Model(hwnd);
      return model ? model->Proc(*this, hwnd, message, wParam, lParam)
                   : DefWindowProc(hwnd, message, wParam, lParam);
    };
  }
  classes_.emplace(std::move(key), WindowClass{std::move(windowClass), factory});
  return true;
}

void WindowSystem::RegisterMenu(Menu menu) {
  std::string key = LowerAscii(menu.name);
  menus_[key] = std::move(menu);
}

HWND WindowSystem::CreateWindow(std::string_view className, std::string_view text, uint32_t style,
                                int x, int y, int cx, int cy, HWND parent, int id,
                                LPARAM createParams, HWND owner) {
  const WindowClass* windowClass = FindClass(className);
  if (!windowClass) return 0;
  if (parent && !Find(parent)) return 0;
  if ((style & WS_CHILD) && !parent) return 0;

  auto window = std::make_unique<Window>();
  do {
    ++nextHandle_;
  } while (nextHandle_ == 0 || (nextHandle_ < windows_.size() && windows_[nextHandle_]));
  HWND hwnd = nextHandle_;
  if (hwnd >= windows_.size()) windows_.resize(std::size_t{hwnd} + 1);
  window->hwnd = hwnd;
  window->windowClass = windowClass;
  window->proc = windowClass->wc.lpfnWndProc;
  WindowInfo& info = window->info;
  info.hwnd = hwnd;
  info.parent = (style & WS_CHILD) ? parent : 0;
  info.owner = (style & WS_CHILD) ? 0 : (owner ? owner : parent);
  info.className = windowClass->wc.lpszClassName;
  info.id = (style & WS_CHILD) ? id : 0;
  info.style = style & ~WS_VISIBLE;
  info.text = std::string(text.substr(0, text.find('\0')));
  info.rect = {x, y, x + cx, y + cy};
  info.enabled = !(style & WS_DISABLED);
  if (windowClass->factory) window->model = windowClass->factory(style);
  if (!(style & WS_CHILD) && !windowClass->wc.lpszMenuName.empty()) {
    auto menu = menus_.find(LowerAscii(windowClass->wc.lpszMenuName));
    if (menu != menus_.end()) {
      window->menu = menu->second;
      GiveMenuHandles(*window->menu);
    }
  }
  Window& made = *window;
  windows_[hwnd] = std::move(window);
  order_.push_back(hwnd);
  if (!made.info.parent) ResizeSurface(made);
  Notify(hwnd, WindowChange::Created);

  CREATESTRUCT create{createParams, parent, id, x, y, cx, cy, style, text, className};
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (!Find(hwnd)) return 0;
  RECT client = GetClientRect(hwnd);
  SendMessage(
      hwnd, WM_SIZE, 0,
      MAKELPARAM(static_cast<uint16_t>(client.right), static_cast<uint16_t>(client.bottom)));
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<uint16_t>(x), static_cast<uint16_t>(y)));
  if ((style & WS_VISIBLE) && Find(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return Find(hwnd) ? hwnd : 0;
}

void WindowSystem::GiveMenuHandles(Menu& menu) {
  menu.handle = nextMenuHandle_++;
  std::function<void(std::vector<MenuItem>&)> give = [&](std::vector<MenuItem>& items) {
    for (MenuItem& item : items) {
      if (!(item.flags & MF_POPUP)) continue;
      item.handle = nextMenuHandle_++;
      give(item.items);
    }
  };
  give(menu.items);
}

BOOL WindowSystem::DestroyWindow(HWND hwnd) {
  Window* window = Find(hwnd);
  if (!window) return FALSE;
  menuMode_.Forget(hwnd);
  // The focus goes with the window; then WM_DESTROY to the window, and its
  // children (and the windows it owns) go after it.
  if (focus_ && IsAncestorOrSelf(hwnd, focus_)) {
    HWND lost = std::exchange(focus_, 0);
    Notify(lost, WindowChange::Focus);
  }
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> dependants;
  for (HWND other : order_) {
    const Window& record = *windows_[other];
    if (record.destroyed || other == hwnd) continue;
    if (record.info.parent == hwnd || record.info.owner == hwnd) dependants.push_back(other);
  }
  for (HWND other : dependants) DestroyWindow(other);
  window = Find(hwnd);
  if (!window) return TRUE;
  Notify(hwnd, WindowChange::Destroyed);
  if (focus_ == hwnd) focus_ = 0;
  if (active_ == hwnd) active_ = 0;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.first == hwnd) {
      if (loop_) loop_->KillTimer(hwnd, it->first.second);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  if (window->ownDc) gdi_.DeleteDC(window->ownDc);
  window->destroyed = true;
  order_.erase(std::find(order_.begin(), order_.end(), hwnd));
  graveyard_.push_back(std::move(windows_[hwnd]));
  if (sendDepth_ == 0) graveyard_.clear();
  return TRUE;
}

bool WindowSystem::IsWindow(HWND window) const {
  return window != 0 && Find(window) != nullptr;
}

LRESULT WindowSystem::SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = Find(hwnd);
  if (!window || !window->proc || sendDepth_ >= kSendDepthLimit) return 0;
  ++sendDepth_;
  // The procedure is called through the window record, which stays alive
  // (in the graveyard) even if the procedure destroys its window.
  LRESULT result = window->proc(hwnd, message, wParam, lParam);
  EndOfSend();
  return result;
}

void WindowSystem::EndOfSend() {
  if (--sendDepth_ == 0 && !graveyard_.empty()) graveyard_.clear();
}

BOOL WindowSystem::PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!loop_ || (hwnd && !Find(hwnd))) return FALSE;
  loop_->Post([this, hwnd, message, wParam, lParam] {
    if (IsWindow(hwnd)) SendMessage(hwnd, message, wParam, lParam);
  });
  return TRUE;
}

LRESULT WindowSystem::CallWindowProc(const WNDPROC& proc, HWND hwnd, UINT message, WPARAM wParam,
                                     LPARAM lParam) {
  if (!proc || sendDepth_ >= kSendDepthLimit) return 0;
  ++sendDepth_;
  LRESULT result = proc(hwnd, message, wParam, lParam);
  EndOfSend();
  return result;
}

WNDPROC WindowSystem::SubclassWindow(HWND hwnd, WNDPROC proc) {
  Window* window = Find(hwnd);
  if (!window) return nullptr;
  return std::exchange(window->proc, std::move(proc));
}

void WindowSystem::PostQuitMessage(int exitCode) {
  quitPosted_ = true;
  if (loop_) loop_->PostQuit(exitCode);
}

LRESULT WindowSystem::DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = Find(hwnd);
  if (!window) return 0;
  switch (message) {
    case WM_SETTEXT: {
      const char* text = ParamText(lParam);
      window->info.text = text ? std::string(text) : std::string();
      Notify(hwnd, WindowChange::Text);
      // A top-level window's caption is in its frame; a child repaints.
      if (window->info.parent) InvalidateRect(hwnd, true);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = ParamBuffer(lParam);
      if (!buffer || wParam == 0) return 0;
      std::size_t count = std::min<std::size_t>(window->info.text.size(), wParam - 1u);
      std::memcpy(buffer, window->info.text.data(), count);
      buffer[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window->info.text.size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    // Alt alone or F10 alone, down and up with no key between, selects the
    // menu bar; Alt with a letter opens the menu of that letter.
    case WM_SYSKEYDOWN:
      menuMode_.Arm(wParam == VK_MENU || wParam == VK_F10);
      return 0;
    case WM_KEYDOWN:
      menuMode_.Arm(false);
      return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
      if ((wParam == VK_MENU || wParam == VK_F10) && menuMode_.armed()) {
        menuMode_.Arm(false);
        SendMessage(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      if (!(static_cast<uint32_t>(lParam) & KF_ALTDOWN_LPARAM) || wParam == VK_TAB ||
          wParam == VK_ESCAPE)
        return 0;
      if (wParam == VK_SPACE && window->info.parent) {
        SendMessage(window->info.parent, message, wParam, lParam);
      } else {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, wParam);
      }
      return 0;
    case WM_SYSCOMMAND:
      // The bar of the top-level window the window is in.
      if ((wParam & 0xFFF0) == SC_KEYMENU)
        menuMode_.Begin(hwnd, static_cast<char>(static_cast<uint8_t>(lParam)));
      return 0;
    case WM_ACTIVATE:
      if (wParam != WA_INACTIVE && HIWORD(lParam) == 0) SetFocus(hwnd);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = window->windowClass->wc.hbrBackground;
      if (!brush) return 0;
      gdi_.FillRect(static_cast<HDC>(wParam), GetClientRect(hwnd), brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(hwnd, paint);
      EndPaint(hwnd, paint);
      return 0;
    }
    case WM_CTLCOLOR: {
      auto dc = static_cast<HDC>(wParam);
      gdi_.SetTextColor(dc, RGB(0, 0, 0));
      gdi_.SetBkColor(dc, RGB(255, 255, 255));
      return gdi_.GetStockObject(WHITE_BRUSH);
    }
    default:
      return 0;
  }
}

void WindowSystem::SetWindowText(HWND window, std::string_view text) {
  std::string zeroEnded(text);
  SendMessage(window, WM_SETTEXT, 0, TextParam(zeroEnded.c_str()));
}

std::string WindowSystem::GetWindowText(HWND window, std::size_t room) {
  if (room == 0) return std::string();
  room = std::min<std::size_t>(room, 0xFFFF);
  std::string buffer(room, '\0');
  LRESULT count = SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(room),
                              reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(static_cast<std::size_t>(std::max<LRESULT>(count, 0)));
  return buffer;
}

HWND WindowSystem::GetDlgItem(HWND parent, int id) const {
  if (!parent) return 0;
  for (HWND hwnd : order_) {
    const Window& window = *windows_[hwnd];
    if (window.info.parent == parent &&
        static_cast<uint16_t>(window.info.id) == static_cast<uint16_t>(id))
      return hwnd;
  }
  return 0;
}

void WindowSystem::SetDlgItemText(HWND parent, int id, std::string_view text) {
  if (HWND item = GetDlgItem(parent, id)) SetWindowText(item, text);
}

std::string WindowSystem::GetDlgItemText(HWND parent, int id, std::size_t room) {
  HWND item = GetDlgItem(parent, id);
  return item ? GetWindowText(item, room) : std::string();
}

void WindowSystem::SetDlgItemInt(HWND parent, int id, int value, bool isSigned) {
  std::string text = isSigned ? std::to_string(static_cast<int16_t>(value))
                              : std::to_string(static_cast<uint16_t>(value));
  SetDlgItemText(parent, id, text);
}

bool WindowSystem::IsAncestorOrSelf(HWND ancestor, HWND window) const {
  for (const Window* w = Find(window); w; w = Find(w->info.parent)) {
    if (w->hwnd == ancestor) return true;
    if (!w->info.parent) break;
  }
  return false;
}

BOOL WindowSystem::EnableWindow(HWND hwnd, bool enable) {
  Window* window = Find(hwnd);
  if (!window) return FALSE;
  BOOL wasDisabled = window->info.enabled ? FALSE : TRUE;
  if (window->info.enabled == enable) return wasDisabled;
  window->info.enabled = enable;
  if (!enable && menuMode_.state().window == hwnd) menuMode_.Cancel();
  // A window that is disabled loses the focus, with everything in it.
  if (!enable && focus_ && IsAncestorOrSelf(hwnd, focus_)) SetFocus(0);
  SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  Notify(hwnd, WindowChange::Enabled);
  InvalidateRect(hwnd, true);
  return wasDisabled;
}

bool WindowSystem::IsWindowEnabled(HWND hwnd) const {
  const Window* window = Find(hwnd);
  return window && window->info.enabled;
}

bool WindowSystem::IsWindowVisible(HWND hwnd) const {
  const Window* window = Find(hwnd);
  if (!window) return false;
  for (; window; window = window->info.parent ? Find(window->info.parent) : nullptr)
    if (!window->info.visible) return false;
  return true;
}

bool WindowSystem::IsIconic(HWND hwnd) const {
  const Window* window = Find(hwnd);
  return window && window->info.minimized;
}

bool WindowSystem::TakesInput(HWND hwnd) const {
  const Window* window = Find(hwnd);
  if (!window) return false;
  for (; window; window = window->info.parent ? Find(window->info.parent) : nullptr) {
    if (!window->info.visible || !window->info.enabled || window->info.minimized) return false;
  }
  return true;
}

BOOL WindowSystem::ShowWindow(HWND hwnd, int command) {
  Window* window = Find(hwnd);
  if (!window) return FALSE;
  BOOL wasVisible = window->info.visible ? TRUE : FALSE;
  bool visible = command != SW_HIDE;
  bool minimized = window->info.minimized;
  if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE)
    minimized = true;
  if (command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_SHOWMAXIMIZED)
    minimized = false;
  bool changed = visible != window->info.visible || minimized != window->info.minimized;
  if (!visible && focus_ && IsAncestorOrSelf(hwnd, focus_)) {
    // The focus leaves a window that is hidden: to its parent, if it has one.
    SetFocus(window->info.parent);
    window = Find(hwnd);
    if (!window) return wasVisible;
  }
  window->info.visible = visible;
  window->info.minimized = minimized;
  if (changed) {
    SendMessage(hwnd, WM_SHOWWINDOW, visible ? 1 : 0, 0);
    Notify(hwnd, WindowChange::Visible);
    // Shown, it paints; hidden, the parent paints where it was.
    if (visible) InvalidateRect(hwnd, true);
    if (Window* w = Find(hwnd); !visible && w && w->info.parent)
      InvalidateRect(w->info.parent, true);
  }
  // With no window manager the first window shown becomes active without
  // activation messages; activation itself comes from the front end.
  if (visible && !window->info.parent && !active_ && !screen_.ManagesActivation()) MarkActive(hwnd);
  return wasVisible;
}

BOOL WindowSystem::MoveWindow(HWND hwnd, int x, int y, int cx, int cy, bool repaint) {
  Window* window = Find(hwnd);
  if (!window) return FALSE;
  RECT old = window->info.rect;
  window->info.rect = {x, y, x + cx, y + cy};
  if (!window->info.parent) ResizeSurface(*window);
  if (old != window->info.rect) Notify(hwnd, WindowChange::Moved);
  if (old.left != x || old.top != y)
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<uint16_t>(x), static_cast<uint16_t>(y)));
  if (old.Width() != cx || old.Height() != cy) {
    RECT client = GetClientRect(hwnd);
    SendMessage(
        hwnd, WM_SIZE, 0,
        MAKELPARAM(static_cast<uint16_t>(client.right), static_cast<uint16_t>(client.bottom)));
  }
  // Repainted when it moved; a move to where it is changes nothing.
  if (repaint && old != window->info.rect) InvalidateRect(hwnd, true);
  return TRUE;
}

BOOL WindowSystem::BringWindowToTop(HWND hwnd) {
  return Find(hwnd) ? TRUE : FALSE;
}

WindowSystem::Insets WindowSystem::NonClient(const Window& window) const {
  return NonClientOf(window.info.style, window.info.parent != 0, window.menu.has_value());
}

WindowSystem::Insets WindowSystem::NonClientOf(uint32_t style, bool child, bool menu) const {
  int frame = 0;
  int frameY = 0;
  if (style & WS_THICKFRAME) {
    frame = GetSystemMetrics(SM_CXFRAME);
    frameY = GetSystemMetrics(SM_CYFRAME);
  } else if (((style & DS_MODALFRAME) && !child) ||
             ((style & WS_DLGFRAME) && !(style & WS_BORDER))) {
    frame = GetSystemMetrics(SM_CXDLGFRAME);
    frameY = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    frame = GetSystemMetrics(SM_CXBORDER);
    frameY = GetSystemMetrics(SM_CYBORDER);
  }
  Insets insets{frame, frameY, frame, frameY};
  if ((style & WS_CAPTION) == WS_CAPTION)
    insets.top += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  if (!child && menu) insets.top += GetSystemMetrics(SM_CYMENU);
  if (style & WS_VSCROLL) insets.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) insets.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return insets;
}

RECT WindowSystem::AdjustWindowRect(RECT client, uint32_t style, bool child, bool menu) const {
  Insets insets = NonClientOf(style, child, menu);
  return {client.left - insets.left, client.top - insets.top, client.right + insets.right,
          client.bottom + insets.bottom};
}

RECT WindowSystem::GetClientRect(HWND hwnd) const {
  const Window* window = Find(hwnd);
  if (!window) return {};
  Insets insets = NonClient(*window);
  int width = std::max(0, window->info.rect.Width() - insets.left - insets.right);
  int height = std::max(0, window->info.rect.Height() - insets.top - insets.bottom);
  return {0, 0, width, height};
}

POINT WindowSystem::SurfaceOrigin(const Window& window) const {
  if (!window.info.parent) return {0, 0};
  const Window* parent = Find(window.info.parent);
  POINT origin = parent ? SurfaceOrigin(*parent) : POINT{};
  Insets insets = NonClient(window);
  return {origin.x + window.info.rect.left + insets.left,
          origin.y + window.info.rect.top + insets.top};
}

RECT WindowSystem::SurfaceClientRect(const Window& window) const {
  POINT origin = SurfaceOrigin(window);
  RECT client = GetClientRect(window.hwnd);
  RECT rect{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  if (const Window* parent = window.info.parent ? Find(window.info.parent) : nullptr)
    rect = Intersect(rect, SurfaceClientRect(*parent));
  return rect;
}

RECT WindowSystem::GetWindowRect(HWND hwnd) const {
  const Window* window = Find(hwnd);
  if (!window) return {};
  if (!window->info.parent) return window->info.rect;
  POINT origin =
      ClientToScreen(window->info.parent, {window->info.rect.left, window->info.rect.top});
  return {origin.x, origin.y, origin.x + window->info.rect.Width(),
          origin.y + window->info.rect.Height()};
}

POINT WindowSystem::ClientToScreen(HWND hwnd, POINT point) const {
  const Window* window = Find(hwnd);
  if (!window) return point;
  POINT origin = SurfaceOrigin(*window);
  const Window* top = Find(TopLevelOf(hwnd));
  Insets insets = top ? NonClient(*top) : Insets{};
  RECT topRect = top ? top->info.rect : RECT{};
  return {point.x + origin.x + topRect.left + insets.left,
          point.y + origin.y + topRect.top + insets.top};
}

HWND WindowSystem::GetParent(HWND hwnd) const {
  const Window* window = Find(hwnd);
  if (!window) return 0;
  return window->info.parent ? window->info.parent : window->info.owner;
}

HWND WindowSystem::TopLevelOf(HWND hwnd) const {
  const Window* window = Find(hwnd);
  while (window && window->info.parent) window = Find(window->info.parent);
  return window ? window->hwnd : 0;
}

uint32_t WindowSystem::GetStyle(HWND hwnd) const {
  const Window* window = Find(hwnd);
  if (!window) return 0;
  return window->info.style | (window->info.visible ? WS_VISIBLE : 0) |
         (window->info.enabled ? 0 : WS_DISABLED) | (window->info.minimized ? WS_MINIMIZE : 0);
}

void WindowSystem::SetStyle(HWND hwnd, uint32_t style) {
  if (Window* window = Find(hwnd)) window->info.style = style & ~(WS_VISIBLE | WS_DISABLED);
}

int WindowSystem::GetId(HWND hwnd) const {
  const Window* window = Find(hwnd);
  return window ? window->info.id : 0;
}

const Menu* WindowSystem::GetMenu(HWND hwnd) const {
  const Window* window = Find(hwnd);
  return window && window->menu ? &*window->menu : nullptr;
}

BOOL WindowSystem::SetProp(HWND hwnd, std::string_view name, std::intptr_t value) {
  Window* window = Find(hwnd);
  if (!window) return FALSE;
  window->props[std::string(name)] = value;
  return TRUE;
}

std::intptr_t WindowSystem::GetProp(HWND hwnd, std::string_view name) const {
  const Window* window = Find(hwnd);
  if (!window) return 0;
  auto found = window->props.find(name);
  return found == window->props.end() ? 0 : found->second;
}

HWND WindowSystem::SetFocus(HWND hwnd) {
  if (hwnd && !Find(hwnd)) return 0;
  HWND old = focus_;
  if (old == hwnd) return old;
  focus_ = hwnd;
  if (old && Find(old)) {
    SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    Notify(old, WindowChange::Focus);
  }
  if (hwnd && focus_ == hwnd && Find(hwnd)) {
    SendMessage(hwnd, WM_SETFOCUS, old, 0);
    Notify(hwnd, WindowChange::Focus);
  }
  return old;
}

HWND WindowSystem::SetActiveWindow(HWND hwnd, WPARAM how) {
  if (hwnd && !Find(hwnd)) return 0;
  hwnd = TopLevelOf(hwnd);
  HWND old = active_;
  if (old == hwnd) return old;
  // Menu mode ends with the activation of its window.
  if (old && menuMode_.state().window == old) menuMode_.Cancel();
  active_ = hwnd;
  if (old && Find(old)) {
    SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(hwnd, IsIconic(old) ? 1 : 0));
    Notify(old, WindowChange::Active);
  }
  if (!hwnd && focus_) SetFocus(0);
  if (hwnd && active_ == hwnd && Find(hwnd)) {
    SendMessage(hwnd, WM_ACTIVATE, how, MAKELPARAM(old, IsIconic(hwnd) ? 1 : 0));
    Notify(hwnd, WindowChange::Active);
  }
  return old;
}

void WindowSystem::MarkActive(HWND hwnd) {
  if (hwnd && !Find(hwnd)) return;
  HWND old = std::exchange(active_, TopLevelOf(hwnd));
  if (old && Find(old)) Notify(old, WindowChange::Active);
  if (active_) Notify(active_, WindowChange::Active);
}

BOOL WindowSystem::InvalidateRect(HWND hwnd, bool erase) {
  Window* window = Find(hwnd);
  if (!window) return FALSE;
  bool was = window->invalid;
  window->invalid = true;
  window->erase = window->erase || erase;
  if (!was) Notify(hwnd, WindowChange::Invalidated);
  return TRUE;
}

BOOL WindowSystem::ValidateRect(HWND hwnd) {
  Window* window = Find(hwnd);
  if (!window) return FALSE;
  window->invalid = false;
  window->erase = false;
  return TRUE;
}

HDC WindowSystem::BeginPaint(HWND hwnd, PAINTSTRUCT& paint) {
  Window* window = Find(hwnd);
  paint = PAINTSTRUCT{};
  if (!window) return 0;
  bool erase = window->erase;
  ValidateRect(hwnd);
  paint.hdc = GetDC(hwnd);
  paint.rcPaint = GetClientRect(hwnd);
  if (erase) {
    if (SendMessage(hwnd, WM_ERASEBKGND, paint.hdc, 0) == 0) paint.fErase = TRUE;
  }
  return paint.hdc;
}

void WindowSystem::EndPaint(HWND hwnd, const PAINTSTRUCT& paint) {
  ReleaseDC(hwnd, paint.hdc);
}

WindowTarget WindowSystem::TargetOf(const Window& window) const {
  WindowTarget target;
  target.window = window.hwnd;
  const Window* top = Find(TopLevelOf(window.hwnd));
  target.surface = top ? top->surface.get() : nullptr;
  target.origin = SurfaceOrigin(window);
  const Window* parent = window.info.parent ? Find(window.info.parent) : nullptr;
  if (parent && (window.windowClass->wc.style & CS_PARENTDC)) {
    // Drawn with the parent's clipping: lines may fall around the control.
    target.clip = SurfaceClientRect(*parent);
  } else {
    target.clip = SurfaceClientRect(window);
  }
  if (window.info.style & WS_CLIPCHILDREN) {
    for (HWND child : Children(window.hwnd)) {
      const Window* c = Find(child);
      if (!c || !c->info.visible) continue;
      POINT origin = SurfaceOrigin(window);
      target.excluded.push_back({origin.x + c->info.rect.left, origin.y + c->info.rect.top,
                                 origin.x + c->info.rect.right, origin.y + c->info.rect.bottom});
    }
  }
  return target;
}

HDC WindowSystem::GetDC(HWND hwnd) {
  Window* window = Find(hwnd);
  if (!window) return 0;
  if (window->windowClass->wc.style & CS_OWNDC) {
    if (!window->ownDc) {
      window->ownDc = gdi_.CreateWindowDC(TargetOf(*window));
    } else {
      gdi_.Retarget(window->ownDc, TargetOf(*window));
    }
    return window->ownDc;
  }
  return gdi_.CreateWindowDC(TargetOf(*window));
}

int WindowSystem::ReleaseDC(HWND hwnd, HDC dc) {
  const Window* window = Find(hwnd);
  if (window && window->ownDc == dc) return 1;
  return gdi_.DeleteDC(dc) ? 1 : 0;
}

void WindowSystem::ResizeSurface(Window& window) {
  RECT client = GetClientRect(window.hwnd);
  if (!window.surface) window.surface = std::make_unique<Surface>();
  if (!screen_.KeepsPixels()) client = {};
  if (window.surface->width == client.right && window.surface->height == client.bottom) return;
  std::optional<COLORREF> ground = gdi_.ColorOf(window.windowClass->wc.hbrBackground);
  window.surface->Resize(client.right, client.bottom, ground.value_or(RGB(255, 255, 255)));
}

const Surface* WindowSystem::SurfaceOf(HWND topLevel) const {
  const Window* window = Find(topLevel);
  return window ? window->surface.get() : nullptr;
}

std::vector<RECT> WindowSystem::TakeSurfaceChanges(HWND topLevel) {
  Window* window = Find(topLevel);
  return window && window->surface ? window->surface->TakeChanged() : std::vector<RECT>{};
}

void WindowSystem::PaintInvalidated() {
  for (int pass = 0; pass < kPaintPasses; ++pass) {
    std::vector<HWND> due;
    for (HWND hwnd : Windows()) {
      const Window* window = Find(hwnd);
      if (window && window->invalid && IsWindowVisible(hwnd) && !IsIconic(TopLevelOf(hwnd)))
        due.push_back(hwnd);
    }
    if (due.empty()) return;
    for (HWND hwnd : due) {
      Window* window = Find(hwnd);
      if (!window || !window->invalid) continue;
      Paint(hwnd);
    }
  }
}

BOOL WindowSystem::UpdateWindow(HWND hwnd) {
  Window* window = Find(hwnd);
  if (!window) return FALSE;
  if (window->invalid && IsWindowVisible(hwnd)) Paint(hwnd);
  return TRUE;
}

void WindowSystem::Paint(HWND hwnd) {
  // The background is erased first, as Windows does when the window is
  // shown or moved, so that what WM_PAINT draws stays.
  if (Window* window = Find(hwnd); window && window->erase) {
    window->erase = false;
    HDC dc = GetDC(hwnd);
    SendMessage(hwnd, WM_ERASEBKGND, dc, 0);
    ReleaseDC(hwnd, dc);
  }
  SendMessage(hwnd, WM_PAINT, 0, 0);
  // A procedure that paints without BeginPaint is not asked again.
  ValidateRect(hwnd);
}

UINT WindowSystem::SetTimer(HWND hwnd, UINT id, UINT intervalMs) {
  if (!Find(hwnd)) return 0;
  timers_[{hwnd, id}] = intervalMs;
  if (loop_) {
    loop_->SetTimer(hwnd, id, intervalMs, [this, hwnd, id] { FireTimer(hwnd, id); });
  }
  return id;
}

BOOL WindowSystem::KillTimer(HWND hwnd, UINT id) {
  if (!timers_.erase({hwnd, id})) return FALSE;
  if (loop_) loop_->KillTimer(hwnd, id);
  return TRUE;
}

bool WindowSystem::HasTimer(HWND hwnd, UINT id) const {
  return timers_.count({hwnd, id}) != 0;
}

bool WindowSystem::FireTimer(HWND hwnd, UINT id) {
  if (!HasTimer(hwnd, id) || !IsWindow(hwnd)) return false;
  SendMessage(hwnd, WM_TIMER, id, 0);
  return true;
}

void WindowSystem::SetKeyHeld(WPARAM virtualKey, bool held) {
  if (virtualKey == VK_SHIFT) shiftHeld_ = held;
  if (virtualKey == VK_CONTROL) controlHeld_ = held;
  if (virtualKey == VK_MENU) altHeld_ = held;
}

bool WindowSystem::IsKeyHeld(WPARAM virtualKey) const {
  if (virtualKey == VK_SHIFT) return shiftHeld_;
  if (virtualKey == VK_CONTROL) return controlHeld_;
  if (virtualKey == VK_MENU) return altHeld_;
  return false;
}

void WindowSystem::MessageBeep(unsigned type) {
  screen_.Beep(type);
}

BOOL WindowSystem::FlashWindow(HWND hwnd, bool /*invert*/) {
  if (!Find(hwnd)) return FALSE;
  screen_.Flash(hwnd);
  return hwnd == active_ ? TRUE : FALSE;
}

LRESULT WindowSystem::GetDialogBaseUnits() const {
  DialogUnits units = screen_.SystemFontUnits();
  return MAKELRESULT(static_cast<uint16_t>(units.x), static_cast<uint16_t>(units.y));
}

std::vector<HWND> WindowSystem::Children(HWND parent) const {
  std::vector<HWND> children;
  if (!parent) return children;
  for (HWND hwnd : order_)
    if (Find(hwnd)->info.parent == parent) children.push_back(hwnd);
  return children;
}

HWND WindowSystem::FindDescendant(HWND root, int id) const {
  for (HWND hwnd : Windows()) {
    if (hwnd == root) continue;
    const Window* window = Find(hwnd);
    if (static_cast<uint16_t>(window->info.id) == static_cast<uint16_t>(id) &&
        window->info.parent && IsAncestorOrSelf(root, hwnd))
      return hwnd;
  }
  return 0;
}

const WindowInfo* WindowSystem::InfoOf(HWND hwnd) const {
  const Window* window = Find(hwnd);
  return window ? &window->info : nullptr;
}

std::optional<WindowInfo> WindowSystem::Info(HWND hwnd) const {
  const Window* window = Find(hwnd);
  if (!window) return std::nullopt;
  WindowInfo info = window->info;
  if (const std::string* text = window->model ? window->model->OwnText() : nullptr)
    info.text = *text;
  return info;
}

void WindowSystem::AttachModel(HWND hwnd, std::unique_ptr<ControlModel> model) {
  if (Window* window = Find(hwnd)) window->model = std::move(model);
}

ControlModel* WindowSystem::Model(HWND hwnd) const {
  const Window* window = Find(hwnd);
  return window ? window->model.get() : nullptr;
}

}  // namespace corvane
