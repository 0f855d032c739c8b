// The combo box through the window layer: its messages, the keys and clicks
// a user gives it, and the notifications its parent gets, with the
// selection and the text after each.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ports/Alerts.h"
#include "ui/window/ComboBoxControl.h"
#include "ui/window/Dialog.h"
#include "ui/window/UserInput.h"
#include "ui/window/WindowSystem.h"

namespace corvane {
namespace {

class ComboBoxTest : public ::testing::Test {
 protected:
  ComboBoxTest() {
    WNDCLASS frame;
    frame.lpszClassName = "Frame";
    // A notification comes as WM_COMMAND with the control's id in the low word of wParam and the
    // code in the high word of lParam. Only id 1136 is recorded, and the message still goes on to
    // DefWindowProc.
    frame.lpfnWndProc = [this](HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_COMMAND && LOWORD(w) == 1136) codes.push_back(HIWORD(l));
      return windows.DefWindowProc(h, m, w, l);
    };
    windows.RegisterClass(frame);
    top = windows.CreateWindow("Frame", "Top", WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200, 0, 0);
  }
  // Every combo box made here gets the id 1136, so two of them in one test report into the same
  // codes. The lines go in through CB_ADDSTRING, which means that CBS_SORT decides their places.
  HWND Combo(uint32_t type, std::vector<const char*> lines = {"C:", "D:", "E:"}) {
    HWND combo = windows.CreateWindow("combobox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | type, 10,
                                      10, 120, 80, top, 1136);
    for (const char* line : lines) windows.SendMessage(combo, CB_ADDSTRING, 0, TextParam(line));
    return combo;
  }
  // The handle must be a combo box's, since the model is dereferenced without a check.
  ComboBoxModel& Model(HWND combo) { return *windows.ModelOf<ComboBoxModel>(combo); }

  HeadlessScreen screen;
  WindowSystem windows{screen, nullptr};
  UserInput input{windows};
  HWND top = 0;
  // Codes pile up until a test clears them, so clear them just before the action whose
  // notifications are compared.
  std::vector<int> codes;
};

// Follows one list through its messages. Sorting disregards case: by bytes, "C" would come before
// "a".
TEST_F(ComboBoxTest, MessagesFillSelectAndReadTheList) {
  HWND combo = Combo(CBS_DROPDOWNLIST | CBS_SORT, {"b", "C", "a"});
  EXPECT_EQ(Model(combo).lines(), (std::vector<std::string>{"a", "b", "C"}));
  EXPECT_EQ(windows.SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(windows.SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  // CB_INSERTSTRING puts the line where it is told, even in a sorted list. The list is now z, a,
  // b, C, which is why the checks below find "C" at 3, "a" at 1 and "b" at 2.
  EXPECT_EQ(windows.SendMessage(combo, CB_INSERTSTRING, 0, TextParam("z")), 0);
  EXPECT_EQ(windows.SendMessage(combo, CB_SETCURSEL, 3, 0), 3);
  EXPECT_EQ(windows.GetWindowText(combo), "C");
  char text[8] = {};
  EXPECT_EQ(windows.SendMessage(combo, CB_GETLBTEXTLEN, 1, 0), 1);
  EXPECT_EQ(windows.SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 1);
  EXPECT_STREQ(text, "a");
  EXPECT_EQ(windows.SendMessage(combo, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(text)), CB_ERR);
  // CB_SELECTSTRING finds a prefix without case, after the line given.
  EXPECT_EQ(windows.SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), TextParam("B")),
            2);
  EXPECT_EQ(windows.GetWindowText(combo), "b");
  // An index past the end does more than fail: it also takes away the selection that "b" had, as
  // the next check shows.
  EXPECT_EQ(windows.SendMessage(combo, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(windows.SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  windows.SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_EQ(windows.SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  // The list is emptied while it is dropped, and the codes compared below hold no CBN_CLOSEUP for
  // it.
  windows.SendMessage(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(windows.SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
  // The program's selections say nothing; the drop-down does.
  EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN}));
  // A drop-down combo box is as high as its field.
  EXPECT_EQ(windows.GetClientRect(combo).Height(), Model(combo).fieldHeight());
}

// Runs one continuous session on a single combo box. Each row starts from the selection and the
// open or closed list that the row before it left, so a row can't be moved, added or removed
// without checking those after it.
TEST_F(ComboBoxTest, KeysAndClicksOfADropDownList) {
  HWND combo = Combo(CBS_DROPDOWNLIST);
  windows.SetFocus(combo);
  struct Step {
    const char* name;
    WPARAM vkey;
    // The third flag is Alt, as the rows that set it show.
    KeyModifiers held;
    int selected;
    bool dropped;
    // The codes this one key causes, in order; empty when the key changes nothing, as Down on the
    // last line does.
    std::vector<int> codes;
  };
  const Step steps[] = {
      {"down selects the first line", VK_DOWN, {}, 0, false, {CBN_SELCHANGE}},
      {"down again the next", VK_DOWN, {}, 1, false, {CBN_SELCHANGE}},
      {"alt+down opens", VK_DOWN, {false, false, true}, 1, true, {CBN_DROPDOWN}},
      {"down moves in the open list", VK_DOWN, {}, 2, true, {CBN_SELCHANGE}},
      {"down at the last line stays", VK_DOWN, {}, 2, true, {}},
      {"enter closes", VK_RETURN, {}, 2, false, {CBN_CLOSEUP}},
      {"f4 opens", VK_F4, {}, 2, true, {CBN_DROPDOWN}},
      {"up moves", VK_UP, {}, 1, true, {CBN_SELCHANGE}},
      {"escape closes", VK_ESCAPE, {}, 1, false, {CBN_CLOSEUP}},
      {"home selects the first", VK_HOME, {}, 0, false, {CBN_SELCHANGE}},
      {"alt+up opens as well", VK_UP, {false, false, true}, 0, true, {CBN_DROPDOWN}},
      {"alt+up closes", VK_UP, {false, false, true}, 0, false, {CBN_CLOSEUP}},
  };
  for (const Step& step : steps) {
    // Without this a row would also see the codes of the rows before it.
    codes.clear();
    ASSERT_TRUE(input.KeyStroke(combo, step.vkey, step.held)) << step.name;
    EXPECT_EQ(Model(combo).selected(), step.selected) << step.name;
    EXPECT_EQ(Model(combo).dropped(), step.dropped) << step.name;
    EXPECT_EQ(codes, step.codes) << step.name;
  }
  // A letter selects the next line that begins with it.
  codes.clear();
  ASSERT_TRUE(input.Char(combo, 'e', false));
  EXPECT_EQ(windows.GetWindowText(combo), "E:");
  // A user's select: a click that drops the list, one on the line.
  codes.clear();
  ASSERT_TRUE(input.Select(combo, 1));
  EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP}));
  EXPECT_EQ(Model(combo).selected(), 1);
  EXPECT_FALSE(Model(combo).dropped());
  EXPECT_FALSE(input.Select(combo, 3));
  // A line below the list's view is scrolled to and chosen.
  for (const char* line : {"F:", "G:", "H:", "I:", "J:", "K:", "L:", "M:"})
    windows.SendMessage(combo, CB_ADDSTRING, 0, TextParam(line));
  ASSERT_LT(Model(combo).visibleLines(), 10);
  ASSERT_TRUE(input.Select(combo, 10));
  EXPECT_EQ(windows.GetWindowText(combo), "M:");
  ASSERT_TRUE(input.Select(combo, 0));
  EXPECT_EQ(windows.GetWindowText(combo), "C:");
}

// Enter has two possible takers here: the open list, and the dialog's default button. The first
// Enter must only close the list, and the second, with the list closed, must press OK.
TEST_F(ComboBoxTest, AnOpenListTakesEnterAndEscapeBeforeTheDialog) {
  DialogTemplate dialog{
      "Test",
      WS_POPUP | WS_CAPTION,
      0,
      0,
      120,
      80,
      "Test",
      8,
      "MS Sans Serif",
      {{"combobox", "", 1136, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 4, 4, 60, 40},
       {"button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 50, 40, 14}}};
  std::vector<int> commands;
  HWND window = CreateDialogIndirect(windows, dialog, top,
                                     [&](HWND, UINT message, WPARAM wParam, LPARAM) -> BOOL {
                                       // The whole wParam is kept, unlike in the fixture. The
                                       // expected 1136 therefore also shows that nothing but the
                                       // id is in it.
                                       if (message == WM_COMMAND) commands.push_back(wParam);
                                       return message == WM_INITDIALOG ? TRUE : FALSE;
                                     });
  windows.ShowWindow(window, SW_SHOW);
  HWND combo = windows.GetDlgItem(window, 1136);
  windows.SendMessage(combo, CB_ADDSTRING, 0, TextParam("A"));
  ASSERT_TRUE(input.KeyStroke(combo, VK_F4));
  // Drops what F4 sent when it opened the list, so that only the effect of Enter is compared.
  commands.clear();
  ASSERT_TRUE(input.KeyStroke(combo, VK_RETURN));
  EXPECT_FALSE(Model(combo).dropped());
  EXPECT_EQ(commands, (std::vector<int>{1136}));  // CBN_CLOSEUP, not IDOK
  ASSERT_TRUE(input.KeyStroke(combo, VK_RETURN));
  EXPECT_EQ(commands.back(), IDOK);
  // The dialog procedure holds a reference to the local commands, while the window system belongs
  // to the fixture and outlives this body. The window has to go first.
  windows.DestroyWindow(window);
}

// With CBS_DROPDOWN the field is an edit control of its own inside the combo box, so focus given
// to the combo box ends up in that child.
TEST_F(ComboBoxTest, ADropDownComboEditsInItsFieldAndSelectsFromItsList) {
  HWND combo = Combo(CBS_DROPDOWN);
  HWND edit = Model(combo).edit();
  ASSERT_NE(edit, 0);
  EXPECT_EQ(windows.GetId(edit), kComboEditId);
  windows.SetFocus(combo);
  EXPECT_EQ(windows.GetFocus(), edit);
  ASSERT_TRUE(input.KeyStroke(combo, VK_DOWN));
  EXPECT_EQ(windows.GetWindowText(combo), "C:");
  // A line taken from the list is selected whole in the field: start 0 in the low word, end 2 in
  // the high word for "C:". That is why the typed X below replaces the text instead of giving
  // "C:X" or "XC:".
  EXPECT_EQ(windows.SendMessage(combo, CB_GETEDITSEL, 0, 0), MAKELRESULT(0, 2));
  codes.clear();
  ASSERT_TRUE(input.Char(edit, 'X', false));
  EXPECT_EQ(windows.GetWindowText(combo), "X");
  EXPECT_EQ(codes, (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
  // The button beside the field drops the list; the field does not.
  HWND simple = Combo(CBS_SIMPLE);
  // The second combo box shares the id 1136, so the codes of the first must go.
  codes.clear();
  // A CBS_SIMPLE list is permanently shown, so choosing a line gives neither CBN_DROPDOWN nor
  // CBN_CLOSEUP.
  ASSERT_TRUE(input.Select(simple, 2));
  EXPECT_EQ(codes, (std::vector<int>{CBN_SELCHANGE}));
  EXPECT_EQ(windows.GetWindowText(simple), "E:");
}

}  // namespace
}  // namespace corvane
