#pragma once
// The toolkit-neutral window layer: windows with their class, id, style,
// text, rectangle, parent, enabled and visible flags, the focus and the
// active window, window procedures and SendMessage nested in the sender as
// on Windows, PostMessage and timers through the message loop, painting of
// invalidated windows, device contexts over a pixel surface (Gdi.h), and
// the standard controls "edit", "listbox", "combobox", "button" and "Static"
// as models, the clipboard, and the shift keys held during a key stroke.
//
// Rectangles: a child's is relative to its parent's client area, a
// top-level window's is on the screen. The client area leaves out a
// border (WS_BORDER: SM_CXBORDER), a dialog frame (DS_MODALFRAME, or
// WS_DLGFRAME without WS_BORDER: SM_CXDLGFRAME), a thick frame
// (SM_CXFRAME), the caption (WS_CAPTION: SM_CYCAPTION less the border it
// shares), the menu bar (SM_CYMENU) and the scroll bars (SM_CXVSCROLL,
// SM_CYHSCROLL).
//
// One WindowSystem per running program (or test); everything on one thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "ui/window/Clipboard.h"
#include "ui/window/Gdi.h"
#include "ui/window/Menu.h"
#include "ui/window/MenuMode.h"
#include "ui/window/Screen.h"
#include "ui/window/WindowConstants.h"
#include "ui/window/WindowObserver.h"
#include "ui/window/WindowTypes.h"

namespace corvane {

class MessageLoop;
class WindowSystem;

// The behaviour of a standard control, held by its window.
class ControlModel {
 public:
  virtual ~ControlModel() = default;
  virtual LRESULT Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
                       LPARAM lParam) = 0;
  // A control that keeps its own text (an edit control) gives it here.
  virtual const std::string* OwnText() const { return nullptr; }
};

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc;
  std::string hIcon;    // the icon resource's name
  std::string hCursor;  // "IDC_ARROW"
  HBRUSH hbrBackground = 0;
  std::string lpszMenuName;
  std::string lpszClassName;
};

// WM_CREATE's lParam points to it.
struct CREATESTRUCT {
  LPARAM lpCreateParams = 0;
  HWND hwndParent = 0;
  int id = 0;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  uint32_t style = 0;
  std::string_view lpszName;
  std::string_view lpszClass;
};

struct PAINTSTRUCT {
  HDC hdc = 0;
  BOOL fErase = FALSE;
  RECT rcPaint;
};

// A window as a renderer reads it.
struct WindowInfo {
  HWND hwnd = 0;
  HWND parent = 0;  // 0 for a top-level window
  HWND owner = 0;
  std::string className;
  int id = 0;
  uint32_t style = 0;
  std::string text;
  RECT rect;  // relative to the parent's client area; on the screen for top-level windows
  bool enabled = true;
  bool visible = false;  // its own flag (IsWindowVisible also asks the ancestors)
  bool minimized = false;
};

class WindowSystem {
 public:
  // The loop may be null: PostMessage then fails and timers are only kept
  // (FireTimer ticks them by hand).
  WindowSystem(Screen& screen, MessageLoop* loop);
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  Screen& screen() { return screen_; }
  Gdi& gdi() { return gdi_; }
  void SetLoop(MessageLoop* loop) { loop_ = loop; }
  MessageLoop* loop() const { return loop_; }

  void AddObserver(WindowObserver* observer);
  void RemoveObserver(WindowObserver* observer);

  // Classes (names compared without regard to case) and menu resources.
  bool RegisterClass(const WNDCLASS& windowClass);
  void RegisterMenu(Menu menu);
  // The class's standard-control model, made for each window of the class.
  using ModelFactory = std::unique_ptr<ControlModel> (*)(uint32_t style);
  bool RegisterControlClass(WNDCLASS windowClass, ModelFactory factory);

  // CreateWindow: 0 when the class is unknown, the parent is gone or
  // WM_CREATE returned -1. id is the child's id (the hMenu of a child).
  HWND CreateWindow(std::string_view className, std::string_view text, uint32_t style, int x, int y,
                    int cx, int cy, HWND parent, int id, LPARAM createParams = 0, HWND owner = 0);
  BOOL DestroyWindow(HWND window);
  bool IsWindow(HWND window) const;

  LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT CallWindowProc(const WNDPROC& proc, HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam);
  LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // SetWindowLong(GWL_WNDPROC): the procedure it replaces.
  WNDPROC SubclassWindow(HWND window, WNDPROC proc);
  // PostQuitMessage: the loop's quit, and the flag the run reads.
  void PostQuitMessage(int exitCode);
  bool quitPosted() const { return quitPosted_; }

  // Text.
  void SetWindowText(HWND window, std::string_view text);
  // GetWindowText into a buffer of room bytes: at most room - 1 characters.
  std::string GetWindowText(HWND window, std::size_t room = 0x10000);
  HWND GetDlgItem(HWND parent, int id) const;
  void SetDlgItemText(HWND parent, int id, std::string_view text);
  std::string GetDlgItemText(HWND parent, int id, std::size_t room = 0x10000);
  // SetDlgItemInt: the number as decimal text, signed or unsigned 16-bit.
  void SetDlgItemInt(HWND parent, int id, int value, bool isSigned);

  // State and place.
  BOOL EnableWindow(HWND window, bool enable);
  bool IsWindowEnabled(HWND window) const;
  // Visible itself and every ancestor.
  bool IsWindowVisible(HWND window) const;
  bool IsIconic(HWND window) const;
  BOOL ShowWindow(HWND window, int command);
  BOOL MoveWindow(HWND window, int x, int y, int cx, int cy, bool repaint);
  BOOL BringWindowToTop(HWND window);
  RECT GetClientRect(HWND window) const;
  // AdjustWindowRect: the window rectangle around a client rectangle.
  RECT AdjustWindowRect(RECT client, uint32_t style, bool child, bool menu) const;
  RECT GetWindowRect(HWND window) const;  // on the screen
  POINT ClientToScreen(HWND window, POINT point) const;
  HWND GetParent(HWND window) const;
  // The top-level window the window belongs to (itself for a top-level one).
  HWND TopLevelOf(HWND window) const;
  uint32_t GetStyle(HWND window) const;
  void SetStyle(HWND window, uint32_t style);
  int GetId(HWND window) const;
  const Menu* GetMenu(HWND window) const;
  // The keyboard's (and the mouse's) menu mode at a window's bar.
  MenuMode& menuMode() { return menuMode_; }
  const MenuMode& menuMode() const { return menuMode_; }
  // SetProp and GetProp: a named value kept with the window (0 when none).
  BOOL SetProp(HWND window, std::string_view name, std::intptr_t value);
  std::intptr_t GetProp(HWND window, std::string_view name) const;

  // Focus and activation.
  HWND SetFocus(HWND window);
  HWND GetFocus() const { return focus_; }
  // SetActiveWindow: WM_ACTIVATE to the window losing it, then to the one
  // getting it (0: none; another program's window is active).
  HWND SetActiveWindow(HWND window, WPARAM how = WA_ACTIVE);
  HWND GetActiveWindow() const { return active_; }
  // The active window changes without WM_ACTIVATE: a screen without a
  // window manager showing its first window.
  void MarkActive(HWND window);

  // Painting.
  BOOL InvalidateRect(HWND window, bool erase);
  BOOL ValidateRect(HWND window);
  BOOL UpdateWindow(HWND window);
  HDC BeginPaint(HWND window, PAINTSTRUCT& paint);
  void EndPaint(HWND window, const PAINTSTRUCT& paint);
  HDC GetDC(HWND window);
  int ReleaseDC(HWND window, HDC dc);
  // The pixel surface of a top-level window's client area.
  const Surface* SurfaceOf(HWND topLevel) const;
  // The areas of that surface drawn on since they were last taken (a
  // renderer shows those).
  std::vector<RECT> TakeSurfaceChanges(HWND topLevel);
  // WM_PAINT (after WM_ERASEBKGND where asked) to every visible window that
  // is invalid, parents before children, as the loop does when it is idle.
  void PaintInvalidated();

  // Timers: WM_TIMER through the loop.
  UINT SetTimer(HWND window, UINT id, UINT intervalMs);
  BOOL KillTimer(HWND window, UINT id);
  bool HasTimer(HWND window, UINT id) const;
  // One WM_TIMER tick now, as the loop would deliver it.
  bool FireTimer(HWND window, UINT id);

  // The clipboard: the screen's host clipboard where it has one, else the
  // window layer's own.
  Clipboard& clipboard() {
    Clipboard* host = screen_.HostClipboard();
    return host ? *host : ownClipboard_;
  }
  const Clipboard& clipboard() const {
    const Clipboard* host = screen_.HostClipboard();
    return host ? *host : ownClipboard_;
  }
  // The keyboard's shift state during a key stroke (GetKeyState of
  // VK_SHIFT, VK_CONTROL, VK_MENU): held while UserInput gives the key.
  void SetKeyHeld(WPARAM virtualKey, bool held);
  bool IsKeyHeld(WPARAM virtualKey) const;

  // The speaker and the frame.
  void MessageBeep(unsigned type);
  BOOL FlashWindow(HWND window, bool invert);
  int GetSystemMetrics(int index) const { return screen_.SystemMetric(index); }
  // GetDialogBaseUnits: the system font's units, x in the low word.
  LRESULT GetDialogBaseUnits() const;

  // Reading the model.
  const std::vector<HWND>& Windows() const { return order_; }  // every window, in creation order
  std::vector<HWND> Children(HWND parent) const;               // direct children, in creation order
  // The first window with the id among the descendants, in creation order.
  HWND FindDescendant(HWND root, int id) const;
  std::optional<WindowInfo> Info(HWND window) const;
  // The window's own record, without a copy; its text is not an edit
  // control's (which keeps its own: Info gives that).
  const WindowInfo* InfoOf(HWND window) const;
  ControlModel* Model(HWND window) const;
  // Gives a window of a class without a model one (a dialog's, from its
  // template).
  void AttachModel(HWND window, std::unique_ptr<ControlModel> model);
  // The window's model if it is a T; none if not. A final model class (as
  // the standard controls' are) is told by its type alone, without the walk
  // over base classes a cast makes.
  template <class T>
  T* ModelOf(HWND window) const {
    ControlModel* model = Model(window);
    if constexpr (std::is_final_v<T>) {
      return model && typeid(*model) == typeid(T) ? static_cast<T*>(model) : nullptr;
    } else {
      return dynamic_cast<T*>(model);
    }
  }
  // Whether input reaches the window: it and its ancestors are visible and
  // enabled (a modal dialog disables its owner).
  bool TakesInput(HWND window) const;

  // For the controls: a change to tell the observers of.
  void Notify(HWND window, WindowChange change);
  void NotifyTextReplaced(HWND window, std::size_t from, std::size_t count,
                          std::string_view inserted);
  // WM_COMMAND to the parent: the control's id, its handle and the code.
  void NotifyParent(HWND control, uint16_t code);

 private:
  struct WindowClass {
    WNDCLASS wc;
    ModelFactory factory = nullptr;
  };
  struct Window {
    HWND hwnd = 0;
    const WindowClass* windowClass = nullptr;
    WindowInfo info;
    WNDPROC proc;
    std::unique_ptr<ControlModel> model;
    std::optional<Menu> menu;
    std::map<std::string, std::intptr_t, std::less<>> props;
    std::unique_ptr<Surface> surface;  // top-level windows
    HDC ownDc = 0;                     // CS_OWNDC
    bool invalid = false;
    bool erase = false;
    bool destroyed = false;
  };
  struct Insets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };

  Window* Find(HWND window);
  const Window* Find(HWND window) const;
  const WindowClass* FindClass(std::string_view name) const;
  Insets NonClient(const Window& window) const;
  Insets NonClientOf(uint32_t style, bool child, bool menu) const;
  // The client origin on the top-level window's surface.
  POINT SurfaceOrigin(const Window& window) const;
  RECT SurfaceClientRect(const Window& window) const;
  WindowTarget TargetOf(const Window& window) const;
  void ResizeSurface(Window& window);
  bool IsAncestorOrSelf(HWND ancestor, HWND window) const;
  void EndOfSend();
  void Paint(HWND window);
  void GiveMenuHandles(Menu& menu);

  Screen& screen_;
  MessageLoop* loop_;
  Gdi gdi_;
  std::vector<WindowObserver*> observers_;
  std::map<std::string, WindowClass> classes_;  // by lower-case name
  std::map<std::string, Menu> menus_;
  // By handle, up to the highest handle given so far (a 16-bit handle has
  // its slot once it has been given out: the table grows with use).
  std::vector<std::unique_ptr<Window>> windows_;
  std::vector<HWND> order_;                         // creation order
  std::vector<std::unique_ptr<Window>> graveyard_;  // freed once no procedure runs
  std::map<std::pair<HWND, UINT>, UINT> timers_;
  HWND nextHandle_ = 0x10;
  HMENU nextMenuHandle_ = 0x10;
  MenuMode menuMode_{*this};
  int sendDepth_ = 0;
  HWND focus_ = 0;
  HWND active_ = 0;
  bool quitPosted_ = false;
  OwnClipboard ownClipboard_;
  bool shiftHeld_ = false;
  bool controlHeld_ = false;
  bool altHeld_ = false;
};

}  // namespace corvane
