// The window layer on its own: messages nested as on Windows, the standard
// controls' models, GDI's lines, modal dialogs and the activation they give
// back, and input refused where a user could not give it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ports/Alerts.h"
#include "support/PollLoop.h"
#include "ui/window/ButtonControl.h"
#include "ui/window/Dialog.h"
#include "ui/window/EditControl.h"
#include "ui/window/ListBoxControl.h"
#include "ui/window/MessageBox.h"
#include "ui/window/StandardControls.h"
#include "ui/window/UserInput.h"
#include "ui/window/WindowSystem.h"

namespace corvane {
namespace {

// A screen that answers modal dialogs with a test's hand, and may have a
// window manager.
class ScriptedScreen : public HeadlessScreen {
 public:
  bool ManagesActivation() const override { return managesActivation; }
  void ShowModal(WindowSystem& windows, HWND dialog) override {
    if (onModal) onModal(windows, dialog);
  }
  bool managesActivation = false;
  std::function<void(WindowSystem&, HWND)> onModal;
};

class WindowLayerTest : public ::testing::Test {
 protected:
  WindowLayerTest() {
    WNDCLASS frame;
    frame.lpszClassName = "Frame";
    frame.lpfnWndProc = [this](HWND h, UINT m, WPARAM w, LPARAM l) {
      log.push_back(m);
      if (m == WM_COMMAND) commands.push_back({w, HIWORD(l)});
      if (m == WM_VKEYTOITEM) return vkeyAnswer;
      return windows.DefWindowProc(h, m, w, l);
    };
    windows.RegisterClass(frame);
    top = windows.CreateWindow("Frame", "Top", WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200, 0, 0);
  }

  HWND Child(const char* className, uint32_t style, int id, const char* text = "") {
    return windows.CreateWindow(className, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 100, 80,
                                top, id);
  }

  ScriptedScreen screen;
  testing::PollLoop loop;
  WindowSystem windows{screen, &loop};
  HWND top = 0;
  std::vector<UINT> log;
  std::vector<std::pair<int, int>> commands;  // id, notification
  LRESULT vkeyAnswer = -1;
};

TEST_F(WindowLayerTest, SendMessageRunsNestedAndPostMessageAfterTheSender) {
  std::vector<std::string> order;
  WNDCLASS echo;
  echo.lpszClassName = "Echo";
  echo.lpfnWndProc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) {
      order.push_back("in " + std::to_string(w));
      if (w == 1) windows.SendMessage(h, WM_USER, 2, 0);
      if (w == 1) windows.PostMessage(h, WM_USER, 3, 0);
      order.push_back("out " + std::to_string(w));
      return static_cast<LRESULT>(w) * 10;
    }
    return windows.DefWindowProc(h, m, w, l);
  };
  windows.RegisterClass(echo);
  HWND window = windows.CreateWindow("Echo", "", 0, 0, 0, 10, 10, 0, 0);
  EXPECT_EQ(windows.SendMessage(window, WM_USER, 1, 0), 10);
  EXPECT_EQ(order, (std::vector<std::string>{"in 1", "in 2", "out 2", "out 1"}));
  EXPECT_TRUE(loop.RunOnce());
  EXPECT_EQ(order.back(), "out 3");
  // A window that has gone gets nothing, sent or posted.
  windows.PostMessage(window, WM_USER, 4, 0);
  windows.DestroyWindow(window);
  EXPECT_EQ(windows.SendMessage(window, WM_USER, 5, 0), 0);
  loop.RunOnce();
  EXPECT_EQ(order.back(), "out 3");
}

TEST_F(WindowLayerTest, TheListBoxSortsAsLstrcmpiAndSelectsByPrefixFromTheTop) {
  // Case-blind, '_' before the letters, a prefix before what it begins.
  EXPECT_LT(Lstrcmpi("path=x", "PATHS=y"), 0);
  EXPECT_LT(Lstrcmpi("_WINEXEC=1", "COMSPEC=2"), 0);
  EXPECT_LT(Lstrcmpi("A1", "AB"), 0);
  EXPECT_EQ(Lstrcmpi("windir=C", "WINDIR=c"), 0);
  EXPECT_GT(Lstrcmpi("b", "A"), 0);

  HWND list = Child("listbox", LBS_SORT | LBS_NOTIFY, 130);
  for (const char* line : {"windir=C:\\WINDOWS", "PATH=C:\\DOS", "path2=x", "COMSPEC=C", "_X=1"})
    windows.SendMessage(list, LB_ADDSTRING, 0, TextParam(line));
  auto* model = windows.ModelOf<ListBoxModel>(list);
  // '2' sorts before '=': the prefix "path" finds path2 first.
  EXPECT_EQ(model->lines(), (std::vector<std::string>{"_X=1", "COMSPEC=C", "path2=x",
                                                      "PATH=C:\\DOS", "windir=C:\\WINDOWS"}));
  struct Case {
    const char* prefix;
    LRESULT found;
  };
  const Case cases[] = {{"path", 2}, {"PATH=", 3}, {"WINDIR=c:\\windows", 4}, {"TEMP", LB_ERR}};
  for (const Case& c : cases) {
    windows.SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(
        windows.SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), TextParam(c.prefix)),
        c.found)
        << c.prefix;
    EXPECT_EQ(windows.SendMessage(list, LB_GETCURSEL, 0, 0), c.found) << c.prefix;
  }
  // Selecting by program says nothing to the parent.
  EXPECT_TRUE(commands.empty());
  char text[32];
  EXPECT_EQ(windows.SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 9);
  EXPECT_STREQ(text, "COMSPEC=C");
  EXPECT_EQ(windows.SendMessage(list, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(text)), LB_ERR);
}

TEST_F(WindowLayerTest, TheListBoxAsksItsParentForKeysAndNotifiesUserSelections) {
  HWND list = Child("listbox", LBS_NOTIFY | LBS_WANTKEYBOARDINPUT, 130);
  for (const char* line : {"A", "B", "C"})
    windows.SendMessage(list, LB_ADDSTRING, 0, TextParam(line));
  UserInput input(windows);
  ASSERT_TRUE(input.Select(list, 1));
  EXPECT_EQ(commands,
            (std::vector<std::pair<int, int>>{{130, LBN_SETFOCUS}, {130, LBN_SELCHANGE}}));
  commands.clear();
  // -1: the list box also does its default action.
  ASSERT_TRUE(input.KeyStroke(list, VK_DOWN));
  EXPECT_EQ(windows.ModelOf<ListBoxModel>(list)->selected(), 2);
  EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{130, LBN_SELCHANGE}}));
  vkeyAnswer = -2;
  ASSERT_TRUE(input.KeyStroke(list, VK_UP));
  EXPECT_EQ(windows.ModelOf<ListBoxModel>(list)->selected(), 2);
  // A double click below the last line still notifies.
  windows.SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  commands.clear();
  ASSERT_TRUE(input.DoubleClick(list));
  EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{130, LBN_DBLCLK}}));
  EXPECT_EQ(windows.ModelOf<ListBoxModel>(list)->selected(), -1);
  EXPECT_FALSE(input.Select(list, 3));
}

TEST_F(WindowLayerTest, TheEditLimitBindsTypingAndReplaceButNotSetText) {
  HWND edit = Child("edit", ES_AUTOHSCROLL, 122);
  windows.SendMessage(edit, EM_LIMITTEXT, 5, 0);
  UserInput input(windows);
  EXPECT_FALSE(input.SetText(edit, "abcdef"));
  EXPECT_TRUE(input.SetText(edit, "abcde"));
  // Typing past the limit is refused, with EN_MAXTEXT to the parent.
  commands.clear();
  ASSERT_TRUE(input.Char(edit, 'x', false));
  EXPECT_EQ(windows.GetWindowText(edit), "abcde");
  EXPECT_EQ(commands.back(), (std::pair<int, int>{122, EN_MAXTEXT}));
  // The program's own WM_SETTEXT is not bound by it, as on Windows.
  windows.SetWindowText(edit, "0123456789");
  EXPECT_EQ(windows.GetWindowText(edit), "0123456789");
  // WM_GETTEXT takes at most the room less its zero.
  EXPECT_EQ(windows.GetWindowText(edit, 4), "012");
  // EM_REPLACESEL replaces the selection and leaves the caret after it.
  windows.SendMessage(edit, EM_LIMITTEXT, 0, 0);
  windows.SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(2, 4));
  windows.SendMessage(edit, EM_REPLACESEL, 0, TextParam("ab"));
  windows.SendMessage(edit, EM_REPLACESEL, 0, TextParam("!"));
  EXPECT_EQ(windows.GetWindowText(edit), "01ab!456789");
  HWND pane = Child("edit", ES_MULTILINE | ES_READONLY, 122);
  EXPECT_FALSE(input.SetText(pane, "x"));
  ASSERT_TRUE(input.Char(pane, 'x', false));
  EXPECT_EQ(windows.GetWindowText(pane), "");
}

TEST_F(WindowLayerTest, ButtonsClickAndRadioGroupsCheckOneAtATime) {
  HWND first = Child("button", BS_AUTORADIOBUTTON | WS_GROUP, 11);
  HWND second = Child("button", BS_AUTORADIOBUTTON, 12);
  HWND other = Child("button", BS_AUTORADIOBUTTON | WS_GROUP, 13);
  HWND check = Child("button", BS_AUTOCHECKBOX, 14);
  UserInput input(windows);
  windows.SendMessage(other, BM_SETCHECK, 1, 0);
  ASSERT_TRUE(input.Click(first));
  ASSERT_TRUE(input.Click(second));
  auto checked = [&](HWND button) { return windows.SendMessage(button, BM_GETCHECK, 0, 0); };
  EXPECT_EQ(checked(first), 0);
  EXPECT_EQ(checked(second), 1);
  EXPECT_EQ(checked(other), 1);  // another group
  ASSERT_TRUE(input.Click(check));
  ASSERT_TRUE(input.Click(check));
  EXPECT_EQ(checked(check), 0);
  EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{
                          {11, BN_CLICKED}, {12, BN_CLICKED}, {14, BN_CLICKED}, {14, BN_CLICKED}}));
}

TEST_F(WindowLayerTest, InputIsRefusedWhereAUserCouldNotGiveIt) {
  HWND button = Child("button", BS_PUSHBUTTON, 20);
  UserInput input(windows);
  windows.EnableWindow(button, false);
  EXPECT_EQ(input.Click(button).error(), "control 20 is disabled");
  windows.EnableWindow(button, true);
  windows.ShowWindow(button, SW_HIDE);
  EXPECT_EQ(input.Click(button).error(), "control 20 is hidden");
  windows.ShowWindow(button, SW_SHOW);
  windows.EnableWindow(top, false);
  EXPECT_EQ(input.Click(button).error(), "control 20 is covered by a modal dialog");
  windows.EnableWindow(top, true);
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(input.Click(button));
  EXPECT_EQ(commands.size(), 1u);
}

TEST_F(WindowLayerTest, LinesLeaveTheirEndPointOut) {
  HDC dc = windows.GetDC(top);
  Gdi& gdi = windows.gdi();
  gdi.SetRecording(true);
  HPEN red = gdi.CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
  HGDIOBJ old = gdi.SelectObject(dc, red);
  gdi.MoveTo(dc, 2, 5);
  gdi.LineTo(dc, 6, 5);
  gdi.LineTo(dc, 6, 2);
  gdi.SelectObject(dc, old);
  EXPECT_FALSE(gdi.DeleteObject(gdi.GetStockObject(WHITE_PEN)));
  EXPECT_TRUE(gdi.DeleteObject(red));
  windows.ReleaseDC(top, dc);
  const Surface* surface = windows.SurfaceOf(top);
  for (int x = 2; x <= 6; ++x) EXPECT_EQ(surface->At(x, 5), RGB(255, 0, 0)) << x;
  EXPECT_EQ(surface->At(7, 5), RGB(255, 255, 255));
  EXPECT_EQ(surface->At(6, 3), RGB(255, 0, 0));
  EXPECT_EQ(surface->At(6, 2), RGB(255, 255, 255));  // the last end point
  ASSERT_EQ(gdi.drawn().size(), 2u);
  EXPECT_EQ(gdi.drawn()[1].from, (POINT{6, 5}));
  EXPECT_EQ(gdi.drawn()[1].to, (POINT{6, 2}));
}

// A renderer shows only what was drawn on a surface since it last looked:
// where each drawing changed a pixel, on the surface; a new surface is
// changed everywhere.
TEST_F(WindowLayerTest, ASurfaceTellsTheAreasDrawnOnSinceTheyWereTaken) {
  HWND child = Child("Frame", 0, 1);  // at 10,10 in the client area, 100 by 80
  EXPECT_EQ(windows.TakeSurfaceChanges(top), (std::vector<RECT>{windows.GetClientRect(top)}));
  EXPECT_TRUE(windows.TakeSurfaceChanges(top).empty());
  Gdi& gdi = windows.gdi();
  HDC dc = windows.GetDC(child);
  HBRUSH red = gdi.CreateSolidBrush(RGB(255, 0, 0));
  HPEN pen = gdi.CreatePen(PS_SOLID, 0, RGB(0, 0, 255));
  HGDIOBJ old = gdi.SelectObject(dc, pen);
  gdi.FillRect(dc, RECT{5, 5, 500, 20}, red);  // cut at the child's right edge
  gdi.MoveTo(dc, 0, 50);
  gdi.LineTo(dc, 4, 50);
  gdi.SelectObject(dc, old);
  windows.ReleaseDC(child, dc);
  const std::vector<RECT> changed = windows.TakeSurfaceChanges(top);
  auto covered = [&](int x, int y) {
    return std::any_of(changed.begin(), changed.end(), [&](const RECT& area) {
      return area.Contains({x, y});
    });
  };
  const Surface* surface = windows.SurfaceOf(top);
  for (int y = 0; y < surface->height; ++y) {
    for (int x = 0; x < surface->width; ++x) {
      const bool filled = x >= 15 && x < 110 && y >= 15 && y < 30;
      const bool lined = y == 60 && x >= 10 && x < 14;
      if (filled || lined) {
        ASSERT_TRUE(covered(x, y)) << x << "," << y;
      }
      if (x >= 110 || y >= 90) {
        ASSERT_FALSE(covered(x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(windows.TakeSurfaceChanges(top).empty());
  // The same fill again leaves every pixel as it was: nothing to show.
  dc = windows.GetDC(child);
  gdi.FillRect(dc, RECT{5, 5, 500, 20}, red);
  windows.ReleaseDC(child, dc);
  EXPECT_TRUE(windows.TakeSurfaceChanges(top).empty());
  gdi.DeleteObject(red);
  gdi.DeleteObject(pen);
}

// A loaded bitmap shares its resource's pixels: drawing into one loaded copy
// changes neither the resource nor another copy loaded before or after.
TEST_F(WindowLayerTest, DrawingIntoALoadedBitmapLeavesItsResourceAlone) {
  Gdi& gdi = windows.gdi();
  Surface pixels;
  pixels.Resize(3, 1, RGB(0, 0, 255));
  gdi.RegisterBitmap("LOGO", pixels);
  HBITMAP drawnInto = gdi.LoadBitmap("LOGO");
  HBITMAP before = gdi.LoadBitmap("LOGO");
  HDC window = windows.GetDC(top);
  HDC memory = gdi.CreateCompatibleDC(window);
  HGDIOBJ old = gdi.SelectObject(memory, drawnInto);
  HBRUSH red = gdi.CreateSolidBrush(RGB(255, 0, 0));
  gdi.FillRect(memory, RECT{0, 0, 2, 1}, red);
  HBITMAP after = gdi.LoadBitmap("LOGO");
  const Surface* surface = windows.SurfaceOf(top);
  auto shown = [&](HBITMAP bitmap) {
    gdi.SelectObject(memory, bitmap);
    gdi.BitBlt(window, 0, 0, 3, 1, memory, 0, 0, SRCCOPY);
    return std::vector<std::optional<COLORREF>>{surface->At(0, 0), surface->At(1, 0),
                                                surface->At(2, 0)};
  };
  const std::vector<std::optional<COLORREF>> blue(3, RGB(0, 0, 255));
  EXPECT_EQ(shown(drawnInto),
            (std::vector<std::optional<COLORREF>>{RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255)}));
  EXPECT_EQ(shown(before), blue);
  EXPECT_EQ(shown(after), blue);
  gdi.SelectObject(memory, old);
  gdi.DeleteDC(memory);
  windows.ReleaseDC(top, window);
  gdi.DeleteObject(red);
}

// A bitmap resource given by a maker is made once, the first time its pixels
// can land somewhere; its size is known before.
TEST_F(WindowLayerTest, ABitmapResourceIsMadeOnlyWhenItsPixelsAreNeeded) {
  Gdi& gdi = windows.gdi();
  int made = 0;
  gdi.RegisterBitmap("LAZY", 2, 1, [&made] {
    ++made;
    Surface pixels;
    pixels.Resize(2, 1, RGB(0, 255, 0));
    return pixels;
  });
  HBITMAP first = gdi.LoadBitmap("LAZY");
  ASSERT_TRUE(gdi.GetObject(first).has_value());
  EXPECT_EQ(gdi.GetObject(first)->bmWidth, 2);
  EXPECT_EQ(gdi.GetObject(first)->bmHeight, 1);
  // A window without pixels takes the bitmap's drawing, recorded, unmade.
  HWND empty = windows.CreateWindow("Frame", "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0, 0);
  HDC nowhere = windows.GetDC(empty);
  HDC memory = gdi.CreateCompatibleDC(nowhere);
  HGDIOBJ old = gdi.SelectObject(memory, first);
  EXPECT_TRUE(gdi.BitBlt(nowhere, 0, 0, 2, 1, memory, 0, 0, SRCCOPY));
  EXPECT_EQ(made, 0);
  HDC window = windows.GetDC(top);
  EXPECT_TRUE(gdi.BitBlt(window, 0, 0, 2, 1, memory, 0, 0, SRCCOPY));
  HBITMAP second = gdi.LoadBitmap("LAZY");
  gdi.SelectObject(memory, second);
  EXPECT_TRUE(gdi.BitBlt(window, 0, 1, 2, 1, memory, 0, 0, SRCCOPY));
  EXPECT_EQ(made, 1);
  const Surface* surface = windows.SurfaceOf(top);
  for (int y : {0, 1})
    for (int x : {0, 1}) EXPECT_EQ(surface->At(x, y), RGB(0, 255, 0)) << x << "," << y;
  gdi.SelectObject(memory, old);
  gdi.DeleteDC(memory);
  windows.ReleaseDC(top, window);
  windows.ReleaseDC(empty, nowhere);
  gdi.DeleteObject(first);
  gdi.DeleteObject(second);
}

// WS_CLIPCHILDREN: a fill of the parent leaves every pixel of its visible
// children as it was, where they overlap each other and at their edges, and
// fills everything else, a hidden child's place too.
TEST_F(WindowLayerTest, AFillOfAClippingParentLeavesItsChildrenAlone) {
  HWND parent = windows.CreateWindow("Frame", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                     300, 200, 0, 0);
  windows.CreateWindow("static", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, parent, 1);
  windows.CreateWindow("static", "", WS_CHILD | WS_VISIBLE, 60, 40, 100, 80, parent, 2);
  windows.CreateWindow("static", "", WS_CHILD, 200, 10, 50, 50, parent, 3);  // hidden
  const Surface* surface = windows.SurfaceOf(parent);
  ASSERT_NE(surface, nullptr);
  auto underChildren = [](int x, int y) {
    return (x >= 10 && x < 110 && y >= 10 && y < 90) || (x >= 60 && x < 160 && y >= 40 && y < 120);
  };
  const std::vector<COLORREF> before = surface->pixels;
  Gdi& gdi = windows.gdi();
  HDC dc = windows.GetDC(parent);
  HBRUSH red = gdi.CreateSolidBrush(RGB(255, 0, 0));
  gdi.FillRect(dc, RECT{0, 0, 300, 200}, red);
  windows.ReleaseDC(parent, dc);
  const RECT client = windows.GetClientRect(parent);
  ASSERT_EQ(client, (RECT{0, 0, 300, 200}));
  for (int y = 0; y < client.bottom; ++y) {
    for (int x = 0; x < client.right; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * surface->width + x);
      if (underChildren(x, y)) {
        ASSERT_EQ(surface->pixels[at], before[at]) << x << "," << y;
        ASSERT_NE(surface->pixels[at], RGB(255, 0, 0)) << x << "," << y;
      } else {
        ASSERT_EQ(surface->pixels[at], RGB(255, 0, 0)) << x << "," << y;
      }
    }
  }
  gdi.DeleteObject(red);
}

TEST_F(WindowLayerTest, AModalDialogRunsNestedAndGivesTheActivationBackAfterItsCaller) {
  screen.managesActivation = true;
  windows.SetActiveWindow(top);
  log.clear();
  DialogTemplate dialog;
  dialog.name = "TestDlg";
  dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  dialog.cx = 100;
  dialog.cy = 40;
  dialog.items = {{"edit", "", 101, WS_VISIBLE | WS_TABSTOP, 4, 4, 60, 12},
                  {"button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 20, 40, 14},
                  {"button", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 50, 20, 40, 14}};
  std::vector<std::string> events;
  screen.onModal = [&](WindowSystem& w, HWND box) {
    EXPECT_FALSE(w.IsWindowEnabled(top));
    EXPECT_EQ(w.GetActiveWindow(), box);
    HWND edit = w.GetDlgItem(box, 101);
    EXPECT_EQ(w.GetFocus(), edit);
    // In the dialog's font: 6 by 13 units.
    std::optional<WindowInfo> info = w.Info(edit);
    EXPECT_EQ(info->rect, (RECT{6, 6, 96, 25}));
    UserInput input(w);
    EXPECT_FALSE(input.Click(w.GetDlgItem(top, 0)));  // nothing of the owner is reachable
    ASSERT_TRUE(input.KeyStroke(edit, VK_RETURN));    // Enter: the default button
  };
  DLGPROC proc = [&](HWND box, UINT message, WPARAM wParam, LPARAM) -> BOOL {
    if (message == WM_INITDIALOG) return TRUE;  // the focus to the first control
    if (message == WM_COMMAND) {
      events.push_back("command " + std::to_string(wParam));
      EndDialog(windows, box, static_cast<int>(wParam) + 40);
      return TRUE;
    }
    return FALSE;
  };
  int result = DialogBoxIndirect(windows, dialog, top, proc);
  events.push_back("returned");
  EXPECT_EQ(result, IDOK + 40);
  EXPECT_TRUE(windows.IsWindowEnabled(top));
  EXPECT_TRUE(OpenDialogs(windows).empty());
  // The owner is active again only once the loop turns, after the caller.
  auto activations = [&] { return std::count(log.begin(), log.end(), WM_ACTIVATE); };
  long before = activations();
  EXPECT_EQ(windows.GetActiveWindow(), 0);
  loop.RunOnce();
  EXPECT_EQ(windows.GetActiveWindow(), top);
  EXPECT_EQ(activations(), before + 1);
  EXPECT_EQ(events, (std::vector<std::string>{"command 1", "returned"}));
}

TEST_F(WindowLayerTest, MessageBoxesAnswerEscapeAsTheirButtonsAllow) {
  struct Case {
    unsigned style;
    WPARAM key;
    int answer;
  };
  const Case cases[] = {
      {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
      {MB_OK, VK_ESCAPE, IDOK},
      {MB_YESNO, VK_RETURN, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
  };
  for (const Case& c : cases) {
    screen.onModal = [&](WindowSystem& w, HWND box) {
      EXPECT_TRUE(IsMessageBox(w, box));
      EXPECT_EQ(MessageBoxText(w, box), "Sure?");
      EXPECT_TRUE(UserInput(w).KeyStroke(w.GetFocus(), c.key));
      if (c.style == MB_YESNO) {
        // Escape does nothing in a box without Cancel or a lone OK.
        HWND yes = w.GetDlgItem(box, IDYES);
        DialogKey(w, yes, VK_ESCAPE);
      }
    };
    EXPECT_EQ(MessageBox(windows, top, "Sure?", "Title", c.style), c.answer) << c.style;
  }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A window with a menu whose popup has a grayed and a disabled item.
class GrayedMenuTest : public ::testing::Test {
 protected:
  GrayedMenuTest() {
    Menu menu;
    menu.name = "TestMenu";
    MenuItem edit{"&Edit", 0, MF_POPUP, {}};
    edit.items = {{"&Cut", 10, MF_GRAYED, {}},
                  {"", 0, MF_SEPARATOR, {}},
                  {"&Paste", 11, 0, {}},
                  {"&Delete", 12, MF_DISABLED, {}}};
    menu.items = {edit};
    windows.RegisterMenu(menu);
    WNDCLASS frame;
    frame.lpszClassName = "MenuFrame";
    frame.lpszMenuName = "TestMenu";
    frame.lpfnWndProc = [this](HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_COMMAND) commands.push_back(w);
      return windows.DefWindowProc(h, m, w, l);
    };
    windows.RegisterClass(frame);
    top = windows.CreateWindow("MenuFrame", "Top", WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200, 0, 0);
  }

  HeadlessScreen screen;
  WindowSystem windows{screen, nullptr};
  HWND top = 0;
  std::vector<WPARAM> commands;
};

TEST_F(GrayedMenuTest, GrayedAndDisabledItemsAreHighlightedButNeverChosen) {
  UserInput input(windows);
  MenuMode& mode = windows.menuMode();
  ASSERT_TRUE(input.Char(top, 'e', true));
  // The first item is highlighted although it is grayed.
  EXPECT_EQ(mode.state().item, 0);
  input.KeyStroke(top, VK_RETURN);
  EXPECT_TRUE(mode.active());
  input.Char(top, 'c', false);
  EXPECT_TRUE(mode.active());
  input.Char(top, 'd', false);  // disabled
  EXPECT_TRUE(mode.active());
  EXPECT_EQ(mode.state().item, 3);
  EXPECT_TRUE(commands.empty());
  input.KeyStroke(top, VK_UP);
  EXPECT_EQ(mode.state().item, 2);
  input.KeyStroke(top, VK_RETURN);
  EXPECT_FALSE(mode.active());
  EXPECT_EQ(commands, std::vector<WPARAM>{11});
}

TEST_F(GrayedMenuTest, TheMouseOpensAMenuWithNothingHighlightedAndChoosesAnItem) {
  UserInput input(windows);
  MenuMode& mode = windows.menuMode();
  ASSERT_TRUE(input.ClickMenuBar(top, 0));
  EXPECT_NE(mode.OpenPopup(), nullptr);
  EXPECT_EQ(mode.state().item, -1);
  input.PointAtMenuItem(1);  // the separator is passed over
  EXPECT_EQ(mode.state().item, -1);
  input.PointAtMenuItem(3);
  EXPECT_EQ(mode.state().item, 3);
  input.ClickMenuItem(1);  // the separator
  input.ClickMenuItem(0);  // grayed
  EXPECT_TRUE(mode.active());
  EXPECT_TRUE(commands.empty());
  input.ClickMenuItem(2);
  EXPECT_FALSE(mode.active());
  EXPECT_EQ(commands, std::vector<WPARAM>{11});
  // A second click on the title of an open menu closes it.
  input.ClickMenuBar(top, 0);
  input.ClickMenuBar(top, 0);
  EXPECT_FALSE(mode.active());
}

TEST_F(GrayedMenuTest, MenuModeEndsWithItsWindow) {
  UserInput input(windows);
  input.KeyStroke(top, VK_F10);
  ASSERT_TRUE(windows.menuMode().active());
  windows.DestroyWindow(top);
  EXPECT_FALSE(windows.menuMode().active());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A headless window system with a captioned owner window's class.
class DialogPlacementTest : public ::testing::Test {
 protected:
  DialogPlacementTest() {
    WNDCLASS frame;
    frame.lpszClassName = "Owner";
    frame.lpfnWndProc = [this](HWND h, UINT m, WPARAM w, LPARAM l) {
      return windows.DefWindowProc(h, m, w, l);
    };
    windows.RegisterClass(frame);
  }
  // Caption and border: the client area's origin is 1 and 20 pixels in.
  HWND Owner(int x, int y) {
    return windows.CreateWindow("Owner", "", WS_CAPTION | WS_VISIBLE, x, y, 300, 200, 0, 0);
  }

  HeadlessScreen screen;
  WindowSystem windows{screen, nullptr};
};

// Where a dialog appears: its template's x and y in its font's units from
// its owner's client area, moved inside the 640x480 screen when it would
// fall off it.
TEST_F(DialogPlacementTest, AtItsTemplatePlaceFromTheOwnersClientAreaAndInsideTheScreen) {
  HWND owner = Owner(100, 50);
  struct Case {
    int x, y;  // dialog units
    int left, top;
  };
  // 6 by 13 units: 40 units across are 60 pixels, 16 down 26.
  const Case cases[] = {{40, 16, 101 + 60, 70 + 26},
                        {400, 16, 640 - 107, 70 + 26},
                        {40, 300, 101 + 60, 480 - 92},
                        {-200, -200, 0, 0}};
  for (const Case& c : cases) {
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.x = c.x;
    dialog.y = c.y;
    dialog.cx = 66;  // 99 pixels and the frames: 107 wide
    dialog.cy = 40;  // 65 pixels, the frames and the caption: 92 high
    HWND made = CreateDialogIndirect(windows, dialog, owner, nullptr);
    ASSERT_NE(made, 0);
    const RECT rect = windows.GetWindowRect(made);
    EXPECT_EQ(rect.left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(rect.top, c.top) << c.x << "," << c.y;
    windows.DestroyWindow(made);
  }
}

TEST_F(DialogPlacementTest, AMessageBoxIsCentredOnTheScreenWhateverItsOwner) {
  HWND owner = Owner(300, 250);
  RECT shown;
  // The box's rectangle when it shows (the headless screen answers it at
  // once).
  class Watch : public WindowObserver {
   public:
    explicit Watch(WindowSystem& w, RECT& r) : windows(w), rect(r) {}
    void Changed(HWND window, WindowChange change) override {
      if (change == WindowChange::Visible && IsMessageBox(windows, window))
        rect = windows.GetWindowRect(window);
    }
    WindowSystem& windows;
    RECT& rect;
  } watch(windows, shown);
  windows.AddObserver(&watch);
  MessageBox(windows, owner, "Some text", "Caption", MB_OK);
  windows.RemoveObserver(&watch);
  EXPECT_EQ(shown.left + shown.right, 640 - (640 - shown.Width()) % 2);
  EXPECT_EQ(shown.top + shown.bottom, 480 - (480 - shown.Height()) % 2);
}

}  // namespace
}  // namespace corvane
