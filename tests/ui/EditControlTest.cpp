// The edit control key by key, through the window layer as a user gives
// input (UserInput): the text and the selection after each key, the
// clipboard, undo, the limit, read-only controls, the mouse, the messages
// and notifications, the wrapping of a multi-line control, and the
// selection a dialog gives an edit control it moves the focus into.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ports/Alerts.h"
#include "ui/window/Dialog.h"
#include "ui/window/EditControl.h"
#include "ui/window/UserInput.h"
#include "ui/window/WindowObserver.h"
#include "ui/window/WindowSystem.h"

namespace corvane {
namespace {

// Keeps the type of each beep in order, so a test can check how many sounded as well as their
// kind.
class BeepingScreen : public HeadlessScreen {
 public:
  void Beep(unsigned type) override { beeps.push_back(type); }
  std::vector<unsigned> beeps;
};

// Each test gets a frame window that collects the notification codes its child controls send.
// Tests that check codes clear them first, since the set-up and earlier input may have added some.
class EditControlTest : public ::testing::Test {
 protected:
  EditControlTest() {
    WNDCLASS frame;
    frame.lpszClassName = "Frame";
    frame.lpfnWndProc = [this](HWND h, UINT m, WPARAM w, LPARAM l) {
      // The code sits in the high word of lParam, as 16-bit Windows packs WM_COMMAND.
      if (m == WM_COMMAND) codes.push_back(HIWORD(l));
      return windows.DefWindowProc(h, m, w, l);
    };
    windows.RegisterClass(frame);
    top = windows.CreateWindow("Frame", "Top", WS_CAPTION | WS_VISIBLE, 0, 0, 400, 300, 0, 0);
  }

  // An edit control whose client area is width pixels wide (8 a character).
  HWND Edit(uint32_t style, const char* text, int width = 200, int height = 64) {
    HWND edit = windows.CreateWindow("edit", text, WS_CHILD | WS_VISIBLE | style, 0, 0, width,
                                     height, top, 122);
    windows.SetFocus(edit);
    return edit;
  }
  EditModel& Model(HWND edit) { return *windows.ModelOf<EditModel>(edit); }
  // An anchor greater than the caret is allowed and gives a selection whose moving end is on the
  // left. Both positions share one lParam, 16 bits each.
  void Select(HWND edit, int anchor, int caret) {
    windows.SendMessage(edit, EM_SETSEL, 0,
                        MAKELPARAM(static_cast<uint16_t>(anchor), static_cast<uint16_t>(caret)));
  }

  BeepingScreen screen;
  WindowSystem windows{screen, nullptr};
  UserInput input{windows};
  HWND top = 0;
  std::vector<int> codes;  // the notifications the parent got
};

// A key stroke, or a character typed when c is set.
struct Key {
  WPARAM vkey = 0;
  KeyModifiers held{};
  // Nonzero sends the character through Char, and vkey and held are then not used.
  char c = 0;
};
constexpr KeyModifiers kShift{true, false, false};
constexpr KeyModifiers kCtrl{false, true, false};
constexpr KeyModifiers kCtrlShift{true, true, false};
constexpr KeyModifiers kAlt{false, false, true};

Key Typed(char c) {
  return Key{0, {}, c};
}

// One row gives the text, the selection, the keys and the expected state. Anchor and caret are
// kept apart because their order matters: with anchor 3 and caret 1 a further Shift+Left moves the
// caret, not the anchor.
struct KeyCase {
  const char* name;
  const char* text;
  int anchor;
  int caret;
  std::vector<Key> keys;
  const char* after;
  int afterAnchor;
  int afterCaret;
};

// Trace of the first row: in +C:\DS the caret at 6 moves left to 5, O makes +C:\DOS with the caret
// at 6, Home goes to 0 and Q leaves it at 1. In the text of three words these start at 0, 4 and 9,
// so two Ctrl+Left from 14 stop at 4. A run of typed characters is one undo step: the first Ctrl+Z
// takes back C and D together, and the second returns them selected, 2 to 4.
TEST_F(EditControlTest, KeysMoveSelectAndEditAsWindowsDoes) {
  const KeyCase cases[] = {
      // The issue's own: a caret moved with Left and Home, then typing.
      {"left and home then type",
       "+C:\\DS",
       6,
       6,
       {{VK_LEFT}, Typed('O'), {VK_HOME}, Typed('Q')},
       "Q+C:\\DOS",
       1,
       1},
      {"left at the start stays", "AB", 0, 0, {{VK_LEFT}}, "AB", 0, 0},
      {"right at the end stays", "AB", 2, 2, {{VK_RIGHT}}, "AB", 2, 2},
      {"left collapses a selection to its left end", "ABCDE", 1, 4, {{VK_LEFT}}, "ABCDE", 1, 1},
      {"right collapses a selection to its right end", "ABCDE", 4, 1, {{VK_RIGHT}}, "ABCDE", 4, 4},
      {"shift+left extends from the anchor",
       "ABCDE",
       3,
       3,
       {{VK_LEFT, kShift}, {VK_LEFT, kShift}},
       "ABCDE",
       3,
       1},
      {"shift+right back over the anchor",
       "ABCDE",
       2,
       1,
       {{VK_RIGHT, kShift}, {VK_RIGHT, kShift}},
       "ABCDE",
       2,
       3},
      {"ctrl+left to the previous word's start",
       "one two  three",
       14,
       14,
       {{VK_LEFT, kCtrl}, {VK_LEFT, kCtrl}},
       "one two  three",
       4,
       4},
      {"ctrl+right to the next word's start",
       "one two  three",
       0,
       0,
       {{VK_RIGHT, kCtrl}, {VK_RIGHT, kCtrl}},
       "one two  three",
       9,
       9},
      {"ctrl+shift+right selects a word",
       "one two",
       0,
       0,
       {{VK_RIGHT, kCtrlShift}},
       "one two",
       0,
       4},
      {"home and end", "ABC", 1, 1, {{VK_END}}, "ABC", 3, 3},
      {"shift+home selects to the start", "ABC", 2, 2, {{VK_HOME, kShift}}, "ABC", 2, 0},
      {"shift+end selects to the end", "ABC", 1, 1, {{VK_END, kShift}}, "ABC", 1, 3},
      {"delete the character after the caret", "ABC", 1, 1, {{VK_DELETE}}, "AC", 1, 1},
      {"delete at the end does nothing", "ABC", 3, 3, {{VK_DELETE}}, "ABC", 3, 3},
      {"delete the selection", "ABCD", 1, 3, {{VK_DELETE}}, "AD", 1, 1},
      {"backspace the character before", "ABC", 2, 2, {{VK_BACK}}, "AC", 1, 1},
      {"backspace at the start does nothing", "ABC", 0, 0, {{VK_BACK}}, "ABC", 0, 0},
      {"backspace the selection", "ABCD", 3, 1, {{VK_BACK}}, "AD", 1, 1},
      {"a character replaces the selection", "*.PTH", 0, 5, {Typed('X')}, "X", 1, 1},
      {"a character inserts at the caret", "AC", 1, 1, {Typed('B')}, "ABC", 2, 2},
      {"control characters insert nothing", "A", 1, 1, {Typed('\x7f'), Typed('\x01')}, "A", 1, 1},
      {"up and down move as left and right in one line",
       "AB",
       1,
       1,
       {{VK_DOWN}, {VK_DOWN}},
       "AB",
       2,
       2},
      {"undo takes typing back, and a second undo redoes",
       "AB",
       2,
       2,
       {Typed('C'), Typed('D'), {'Z', kCtrl}, {'Z', kCtrl}},
       "ABCD",
       2,
       4},
      {"alt+backspace undoes a delete and selects what came back",
       "ABCD",
       1,
       3,
       {{VK_DELETE}, {VK_BACK, kAlt}},
       "ABCD",
       1,
       3},
  };
  for (const KeyCase& c : cases) {
    // A new control for each row, so that no undo or selection carries over from the row before.
    HWND edit = Edit(WS_BORDER | ES_AUTOHSCROLL, c.text);
    Select(edit, c.anchor, c.caret);
    for (const Key& key : c.keys) {
      ASSERT_TRUE(key.c ? input.Char(edit, key.c, false)
                        : input.KeyStroke(edit, key.vkey, key.held))
          << c.name;
    }
    EXPECT_EQ(windows.GetWindowText(edit), c.after) << c.name;
    // The model is asked rather than EM_GETSEL, which returns the two ends in ascending order and
    // so hides which one is the caret.
    EXPECT_EQ(Model(edit).anchor(), static_cast<std::size_t>(c.afterAnchor)) << c.name;
    EXPECT_EQ(Model(edit).caret(), static_cast<std::size_t>(c.afterCaret)) << c.name;
    windows.DestroyWindow(edit);
  }
}

// Positions 3 to 6 of C:\DOS;C:\BIN select DOS. The last column is the clipboard expected
// afterwards: a copy or cut replaces the old content by DOS, while a paste leaves it and puts only
// TMP into the single line.
TEST_F(EditControlTest, CutCopyAndPasteGoThroughTheClipboard) {
  struct Case {
    const char* name;
    Key key;
    const char* after;
    const char* clipboard;
  };
  const Case cases[] = {
      {"ctrl+c copies", {'C', kCtrl}, "C:\\DOS;C:\\BIN", "DOS"},
      {"ctrl+insert copies", {VK_INSERT, kCtrl}, "C:\\DOS;C:\\BIN", "DOS"},
      {"ctrl+x cuts", {'X', kCtrl}, "C:\\;C:\\BIN", "DOS"},
      {"shift+delete cuts", {VK_DELETE, kShift}, "C:\\;C:\\BIN", "DOS"},
      {"ctrl+v pastes up to the first line end", {'V', kCtrl}, "C:\\TMP;C:\\BIN", "TMP\r\nX"},
      {"shift+insert pastes", {VK_INSERT, kShift}, "C:\\TMP;C:\\BIN", "TMP\r\nX"},
  };
  for (const Case& c : cases) {
    // Filled again for each row, since the copying rows overwrite it.
    windows.clipboard().SetText("TMP\r\nX");
    HWND edit = Edit(ES_AUTOHSCROLL, "C:\\DOS;C:\\BIN");
    Select(edit, 3, 6);
    ASSERT_TRUE(input.KeyStroke(edit, c.key.vkey, c.key.held)) << c.name;
    EXPECT_EQ(windows.GetWindowText(edit), c.after) << c.name;
    EXPECT_EQ(windows.clipboard().Text().value_or("<none>"), c.clipboard) << c.name;
    windows.DestroyWindow(edit);
  }
  // A multi-line control pastes every line, a lone LF made CR LF.
  windows.clipboard().SetText("A\nB");
  HWND pane = Edit(ES_MULTILINE | ES_AUTOVSCROLL, "");
  windows.SendMessage(pane, WM_PASTE, 0, 0);
  EXPECT_EQ(windows.GetWindowText(pane), "A\r\nB");
}

// With a limit of 4 and ABC typed there is room for one character, so pasting XYZ adds only X. The
// paste is a change and a limit hit at once: EN_UPDATE and EN_CHANGE come first, then EN_MAXTEXT,
// and it beeps.
TEST_F(EditControlTest, TheLimitHoldsForTypingAndPasteWithABeep) {
  HWND edit = Edit(ES_AUTOHSCROLL, "");
  windows.SendMessage(edit, EM_LIMITTEXT, 4, 0);
  for (char c : std::string("ABC")) ASSERT_TRUE(input.Char(edit, c, false));
  windows.clipboard().SetText("XYZ");
  codes.clear();
  ASSERT_TRUE(input.KeyStroke(edit, 'V', kCtrl));
  EXPECT_EQ(windows.GetWindowText(edit), "ABCX");
  EXPECT_EQ(codes, (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
  // The control is full: Q is refused and makes the second beep.
  ASSERT_TRUE(input.Char(edit, 'Q', false));
  EXPECT_EQ(windows.GetWindowText(edit), "ABCX");
  EXPECT_EQ(screen.beeps, (std::vector<unsigned>{0, 0}));
  // The program's EM_REPLACESEL is told of the limit but makes no beep.
  windows.SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0));
  windows.SendMessage(edit, EM_REPLACESEL, 0, TextParam("Z"));
  EXPECT_EQ(screen.beeps.size(), 2u);
}

// Down goes to 10, the start of line two (8 characters and CR LF), and Shift+End selects to 18,
// which Ctrl+C copies. The keys after that would change an ordinary control; here the text stays,
// no notification is sent and there is nothing to undo.
TEST_F(EditControlTest, AReadOnlyControlMovesTheCaretAndCopiesOnly) {
  HWND pane = Edit(ES_MULTILINE | ES_READONLY, "line one\r\nline two");
  windows.clipboard().SetText("pasted");
  codes.clear();
  const std::vector<Key> keys = {{VK_DOWN},    {VK_END, kShift}, {'C', kCtrl},
                                 {'X', kCtrl}, {'V', kCtrl},     {VK_DELETE},
                                 {VK_BACK},    {'Z', kCtrl},     Typed('a')};
  for (const Key& key : keys)
    ASSERT_TRUE(key.c ? input.Char(pane, key.c, false) : input.KeyStroke(pane, key.vkey, key.held));
  EXPECT_EQ(windows.GetWindowText(pane), "line one\r\nline two");
  EXPECT_EQ(windows.clipboard().Text(), std::optional<std::string>("line two"));
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(windows.SendMessage(pane, EM_CANUNDO, 0, 0), FALSE);
}

// The rows run on one control, each starting from the state the row before left: after 4,2 the
// caret is at 2, which is why 0xFFFF,0 gives 2,2. An end of 0xFFFF means the end of the text, and
// 9,12 is cut back to the length, 6.
TEST_F(EditControlTest, MessagesAndNotificationsAsWindowsSendsThem) {
  HWND edit = Edit(ES_AUTOHSCROLL, "abcdef");
  struct Case {
    uint16_t start, end;
    LRESULT selection;  // EM_GETSEL after EM_SETSEL
  };
  const Case cases[] = {
      {1, 3, MAKELRESULT(1, 3)},      {4, 2, MAKELRESULT(2, 4)},
      {0xFFFF, 0, MAKELRESULT(2, 2)},  // -1 takes the selection away, keeping the caret
      {0, 0xFFFF, MAKELRESULT(0, 6)}, {9, 12, MAKELRESULT(6, 6)},
  };
  Select(edit, 0, 2);
  for (const Case& c : cases) {
    windows.SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(c.start, c.end));
    EXPECT_EQ(windows.SendMessage(edit, EM_GETSEL, 0, 0), c.selection) << c.start << "," << c.end;
  }
  codes.clear();
  // Cutting bc leaves adef with the caret at 1, and two pastes there give abcbcdef. WM_CLEAR then
  // removes the a, and one undo brings it back. Cut, two pastes, clear and undo make five changes,
  // so ten codes are expected.
  Select(edit, 1, 3);
  windows.SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(windows.GetWindowText(edit), "adef");
  windows.SendMessage(edit, WM_PASTE, 0, 0);
  windows.SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(windows.GetWindowText(edit), "abcbcdef");
  Select(edit, 0, 1);
  windows.SendMessage(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(windows.GetWindowText(edit), "bcbcdef");
  EXPECT_EQ(windows.SendMessage(edit, EM_CANUNDO, 0, 0), TRUE);
  EXPECT_EQ(windows.SendMessage(edit, EM_UNDO, 0, 0), TRUE);
  EXPECT_EQ(windows.GetWindowText(edit), "abcbcdef");
  // Every change: EN_UPDATE, then EN_CHANGE. WM_SETTEXT sends neither and
  // empties the undo.
  EXPECT_EQ(codes, (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE,
                                     EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  codes.clear();
  windows.SetWindowText(edit, "new");
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(windows.SendMessage(edit, EM_CANUNDO, 0, 0), FALSE);
}

TEST_F(EditControlTest, TheMouseClicksDragsAndSelectsWords) {
  // 8 pixels a character, the text 1 pixel in.
  HWND edit = Edit(ES_AUTOHSCROLL, "one two three");
  // The point lies 2 pixels into the character, nearer its left edge, so a click at n puts the
  // caret before character n: at(5) is x 43, and (43 - 1) / 8 gives 5.
  auto at = [](int character) { return POINT{1 + character * 8 + 2, 5}; };
  ASSERT_TRUE(input.Mouse(edit, WM_LBUTTONDOWN, at(5), MK_LBUTTON));
  EXPECT_EQ(Model(edit).caret(), 5u);
  // With the button held the caret follows, and the anchor stays at 5, where it was pressed.
  ASSERT_TRUE(input.Mouse(edit, WM_MOUSEMOVE, at(9), MK_LBUTTON));
  ASSERT_TRUE(input.Mouse(edit, WM_LBUTTONUP, at(9), 0));
  EXPECT_EQ(Model(edit).anchor(), 5u);
  EXPECT_EQ(Model(edit).caret(), 9u);
  // Moving without the button selects nothing more.
  ASSERT_TRUE(input.Mouse(edit, WM_MOUSEMOVE, at(12), 0));
  EXPECT_EQ(Model(edit).caret(), 9u);
  // Shift keeps the anchor at 5 and moves only the caret, so the selection turns over to the left.
  ASSERT_TRUE(input.Mouse(edit, WM_LBUTTONDOWN, at(2), MK_LBUTTON | MK_SHIFT));
  EXPECT_EQ(Model(edit).anchor(), 5u);
  EXPECT_EQ(Model(edit).caret(), 2u);
  // Character 10 lies in the word three, which runs from 8 to 13.
  ASSERT_TRUE(input.Mouse(edit, WM_LBUTTONDBLCLK, at(10), MK_LBUTTON));
  EXPECT_EQ(Model(edit).selectionStart(), 8u);
  EXPECT_EQ(Model(edit).selectionEnd(), 13u);
  // A click past the end puts the caret at the end.
  ASSERT_TRUE(input.Mouse(edit, WM_LBUTTONDOWN, at(40), MK_LBUTTON));
  EXPECT_EQ(Model(edit).caret(), 13u);
}

TEST_F(EditControlTest, ALineScrollsAcrossOnlyWhereItMay) {
  // 5 characters fit: 8 pixels each, a 1-pixel margin either side.
  HWND fixed = Edit(0, "", 42);
  // Of the 42 pixels the margins leave 40, so the sixth character, F, is refused with a beep.
  for (char c : std::string("ABCDEF")) ASSERT_TRUE(input.Char(fixed, c, false));
  EXPECT_EQ(windows.GetWindowText(fixed), "ABCDE") << "without ES_AUTOHSCROLL";
  EXPECT_EQ(screen.beeps, (std::vector<unsigned>{0}));
  HWND scrolling = Edit(ES_AUTOHSCROLL, "", 42);
  for (char c : std::string("ABCDEFGHIJ")) ASSERT_TRUE(input.Char(scrolling, c, false));
  // Ten characters take 80 pixels and 40 show, so the text moves 40 to the left.
  EXPECT_EQ(Model(scrolling).scrollX(), 40) << "the caret kept in view";
  ASSERT_TRUE(input.KeyStroke(scrolling, VK_HOME));
  EXPECT_EQ(Model(scrolling).scrollX(), 0);
  // A multi-line control with a horizontal scroll bar scrolls by it, as far
  // as its widest line reaches.
  HWND box = Edit(ES_MULTILINE | ES_READONLY | WS_HSCROLL, "0123456789\r\nAB", 42, 50);
  // The 500 is cut back to the widest line's 80 pixels less the 40 in view; SB_LINEUP then goes
  // back one character, 8 pixels.
  ASSERT_TRUE(input.ScrollAcross(box, 500));
  EXPECT_EQ(Model(box).scrollX(), 40);
  windows.SendMessage(box, WM_HSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(Model(box).scrollX(), 32);
  EXPECT_FALSE(input.ScrollAcross(fixed, 10)) << "no scroll bar";
}

// Copies the displayed lines as strings, so that two controls compare by content. A line's CR LF
// is not part of its text.
std::vector<std::string> Lines(const EditModel& model) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < model.lines().size(); ++i)
    lines.push_back(std::string(model.LineText(i)));
  return lines;
}

// C:\WINDOWS fills the 10 characters exactly and its blank hangs past the edge, so X starts the
// next line. A word is cut only when it alone is longer than a line: ABCDEFGHIJKLMNO breaks after
// J. A text that ends in CR LF has an empty last line.
TEST_F(EditControlTest, AMultiLineControlWrapsAtBlanksOnlyWithoutHorizontalScrolling) {
  // 10 characters fit: 1 pixel margin each side of 80 + 2.
  struct Case {
    const char* name;
    uint32_t style;
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"words wrap at blanks", 0, "C:\\DOS C:\\WINDOWS X", {"C:\\DOS ", "C:\\WINDOWS ", "X"}},
      {"blanks at the edge hang on the line", 0, "ABCDEFGHIJ   K", {"ABCDEFGHIJ   ", "K"}},
      {"a word longer than the line breaks where it must",
       0,
       "ABCDEFGHIJKLMNO",
       {"ABCDEFGHIJ", "KLMNO"}},
      {"line ends end lines", 0, "A\r\n\r\nB\r\n", {"A", "", "B", ""}},
      {"no wrap with a horizontal scroll bar", WS_HSCROLL, "ABCDEFGHIJKLMNO", {"ABCDEFGHIJKLMNO"}},
      {"no wrap with ES_AUTOHSCROLL", ES_AUTOHSCROLL, "one two three four", {"one two three four"}},
  };
  for (const Case& c : cases) {
    HWND pane = Edit(ES_MULTILINE | c.style, c.text, 82, 64 + (c.style & WS_HSCROLL ? 17 : 0));
    EXPECT_EQ(Lines(Model(pane)), c.lines) << c.name;
    windows.DestroyWindow(pane);
  }
}

// A pane changed piece by piece must end with the same lines as one given the finished text at
// once. So after each change within the text a fresh control of the same size and style gets that
// text, and the lines of both are compared.
TEST_F(EditControlTest, TextAddedAtTheEndWrapsAsTheWholeTextWould) {
  // The pane as the Transcript fills it: replacements of the selection at
  // the end, and the oldest text cut from the start.
  HWND pane = Edit(ES_MULTILINE | ES_READONLY | WS_VSCROLL, "", 98, 48);
  HWND fresh = 0;
  const char* pieces[] = {"\r\nC:\\DOS;C:\\WINDOWS;C:\\WINDOWS\\SYSTEM",
                          " added",
                          " to path.",
                          "\r\n",
                          "",
                          "A B C D E F G H I J K L M N O P"};
  for (const char* piece : pieces) {
    // 0xFFFE lies past the end and is cut back to it, which puts the caret there; 0xFFFF would be
    // read as -1 and mean something else.
    windows.SendMessage(pane, EM_SETSEL, 0, MAKELPARAM(0xFFFE, 0xFFFE));
    windows.SendMessage(pane, EM_REPLACESEL, 0, TextParam(piece));
  }
  // Then changes within the text: across a line end, a line end put in the
  // middle of a word, a word joined back onto the line before.
  struct Change {
    uint16_t start, end;
    const char* text;
  };
  // The positions count in the text the change before left. The first drops CR LF and C:\DOS;C:\,
  // so the text starts with WINDOWS; the third splits that into WINDO and WS, and the last
  // replaces D, O, CR LF and W, which joins the two lines again.
  const Change changes[] = {{0, 12, ""}, {20, 31, "X"}, {5, 5, "\r\n"}, {3, 8, "JOINED "}};
  for (const Change& change : changes) {
    windows.SendMessage(pane, EM_SETSEL, 0, MAKELPARAM(change.start, change.end));
    windows.SendMessage(pane, EM_REPLACESEL, 0, TextParam(change.text));
    fresh =
        Edit(ES_MULTILINE | ES_READONLY | WS_VSCROLL, windows.GetWindowText(pane).c_str(), 98, 48);
    EXPECT_EQ(Lines(Model(pane)), Lines(Model(fresh))) << change.start << "," << change.end;
    windows.DestroyWindow(fresh);
  }
  fresh =
      Edit(ES_MULTILINE | ES_READONLY | WS_VSCROLL, windows.GetWindowText(pane).c_str(), 98, 48);
  EXPECT_GT(Model(pane).lines().size(), 4u);
  // The caret at the end is kept in view: the last lines show.
  windows.SendMessage(pane, EM_SETSEL, 0, MAKELPARAM(0xFFFE, 0xFFFE));
  EXPECT_EQ(windows.SendMessage(pane, EM_GETFIRSTVISIBLELINE, 0, 0),
            static_cast<LRESULT>(Model(pane).lines().size() - Model(pane).visibleLines()));
  EXPECT_EQ(windows.SendMessage(pane, EM_GETLINECOUNT, 0, 0),
            static_cast<LRESULT>(Model(pane).lines().size()));
  const LRESULT second = windows.SendMessage(pane, EM_LINEINDEX, 1, 0);
  EXPECT_EQ(windows.SendMessage(pane, EM_LINEFROMCHAR, static_cast<WPARAM>(second), 0), 1);
  EXPECT_EQ(windows.SendMessage(pane, EM_LINEINDEX, 999, 0), -1);
  windows.SendMessage(pane, EM_LINESCROLL, 0, MAKELPARAM(static_cast<uint16_t>(-100), 0));
  EXPECT_EQ(windows.SendMessage(pane, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditControlTest, ADialogSelectsTheTextOfTheEditItGivesTheFocus) {
  DialogTemplate dialog{
      "Test",
      WS_POPUP | WS_CAPTION,
      0,
      0,
      100,
      60,
      "Test",
      8,
      "MS Sans Serif",
      {{"edit", "*.pth", 10, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 4, 4, 60, 12},
       {"edit", "second", 11, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 4, 20, 60, 12},
       {"button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 40, 40, 14}}};
  // TRUE for WM_INITDIALOG leaves the focus to the dialog, which gives it to the first control
  // with WS_TABSTOP.
  HWND window = CreateDialogIndirect(windows, dialog, top, [](HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
  });
  ASSERT_NE(window, 0);
  windows.ShowWindow(window, SW_SHOW);
  HWND first = windows.GetDlgItem(window, 10);
  HWND second = windows.GetDlgItem(window, 11);
  EXPECT_EQ(windows.GetFocus(), first);
  EXPECT_EQ(windows.SendMessage(first, EM_GETSEL, 0, 0), MAKELRESULT(0, 5));
  // Typing replaces the pattern.
  ASSERT_TRUE(input.Char(first, 'N', false));
  EXPECT_EQ(windows.GetWindowText(first), "N");
  ASSERT_TRUE(input.KeyStroke(first, VK_TAB));
  EXPECT_EQ(windows.GetFocus(), second);
  EXPECT_EQ(windows.SendMessage(second, EM_GETSEL, 0, 0), MAKELRESULT(0, 6));
  // Shift+Tab goes back, selecting again.
  ASSERT_TRUE(input.KeyStroke(second, VK_TAB, kShift));
  EXPECT_EQ(windows.GetFocus(), first);
  EXPECT_EQ(windows.SendMessage(first, EM_GETSEL, 0, 0), MAKELRESULT(0, 1));
  // A click gives the focus without selecting.
  ASSERT_TRUE(input.Mouse(second, WM_LBUTTONDOWN, {3, 3}, MK_LBUTTON));
  // The whole word was selected when Tab brought the focus here; the click 3 pixels in lies on the
  // first character and puts the caret at 0.
  EXPECT_EQ(windows.SendMessage(second, EM_GETSEL, 0, 0), MAKELRESULT(0, 0));
  windows.DestroyWindow(window);
}

// What the output pane did before it had a way of its own: the oldest text
// selected and replaced by nothing, up to the line end in which the cut
// falls, then the end selected and replaced by the text.
void AppendByMessages(WindowSystem& windows, HWND pane, std::string_view text, std::size_t room) {
  auto length = static_cast<std::size_t>(windows.SendMessage(pane, WM_GETTEXTLENGTH, 0, 0));
  if (length + text.size() > room) {
    // Example: 140 characters, 30 more and a room of 150 give a drop of 20; with the next line end
    // at 27 the cut grows to 27. The CR LF itself stays, so the kept text begins with it. Without
    // a later line end exactly 20 go.
    std::size_t drop = length + text.size() - room;
    std::string kept = windows.GetWindowText(pane, length + 1);
    std::size_t lineEnd = kept.find("\r\n", drop);
    if (lineEnd != std::string::npos) drop = lineEnd;
    // Held below 0xFFFF, which EM_SETSEL takes as the end of the text.
    windows.SendMessage(pane, EM_SETSEL, 0,
                        MAKELPARAM(0, static_cast<uint16_t>(std::min<std::size_t>(drop, 0xFFFE))));
    windows.SendMessage(pane, EM_REPLACESEL, 0, TextParam(""));
    // The cut left the caret at the start, but the new text belongs at the end. When nothing was
    // cut this is skipped, and the text replaces whatever is selected.
    windows.SendMessage(pane, EM_SETSEL, 0, MAKELPARAM(0xFFFE, 0xFFFE));
  }
  // A view need not end in a zero, so the text is copied first. The message reads up to the first
  // zero, so what follows a zero inside the text is not added.
  std::string zeroEnded(text);
  windows.SendMessage(pane, EM_REPLACESEL, 0, TextParam(zeroEnded.c_str()));
}

// What observers are told of one window, in order.
class ToldOf : public WindowObserver {
 public:
  explicit ToldOf(HWND window) : window_(window) {}
  // Both panes live in one window system, so each observer must skip the other pane's changes.
  void Changed(HWND window, WindowChange change) override {
    if (window == window_) told.push_back("changed " + std::to_string(static_cast<int>(change)));
  }
  void TextReplaced(HWND window, std::size_t from, std::size_t count,
                    std::string_view inserted) override {
    if (window == window_) {
      told.push_back("replaced " + std::to_string(from) + " " + std::to_string(count) + " " +
                     std::string(inserted));
    }
  }
  std::vector<std::string> told;

 private:
  HWND window_;
};

// Two panes of one size take the same steps, reference by messages and pane by
// AppendKeepingNewest. After each step they must agree in notifications, observer calls, text,
// lines, selection, scroll position and whether an undo is possible.
TEST_F(EditControlTest, ThePanesOwnAppendLeavesWhatTheMessagesLeft) {
  constexpr std::size_t kRoom = 150;
  const uint32_t style = ES_MULTILINE | ES_READONLY | WS_VSCROLL;
  HWND reference = Edit(style, "", 98, 48);
  HWND pane = Edit(style, "", 98, 48);
  std::vector<int> referenceCodes, paneCodes;
  ToldOf referenceTold(reference), paneTold(pane);
  windows.AddObserver(&referenceTold);
  windows.AddObserver(&paneTold);
  std::size_t ownWay = 0;  // appends the pane made its own way
  struct Step {
    std::string text;
    // Before the append: read the pane, or select within it (anchor, caret).
    bool read = false;
    // The value -1 leaves the selection as the last append left it.
    int anchor = -1, caret = -1;
  };
  const std::string longLine = "\r\n" + std::string(60, 'W') + " wrapped words at the width";
  const std::vector<Step> steps = {
      {"\r\nC:\\DOS added to path."},
      {""},
      {longLine},
      {"\r\nC:\\WINDOWS added to path."},
      {"\r\nC:\\TEMP removed from path.", true},
      {longLine},
      {std::string("\r\nA zero\0 ends the text", 22)},
      {"\r\nwhile selected", false, 3, 9},
      {"\r\nline", false, 40, 2},
      // More than the room at once: the caller keeps its last part.
      {std::string(300, 'x')},
      // The cut falls in the last line: no line end after it.
      {" no line end"},
      {"\r\none\r\ntwo\r\nthree\r\n"},
      {""},
  };
  // Later rounds start with filled panes, so steps that only added text in the first round now cut
  // as well.
  for (int round = 0; round < 6; ++round) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.text);
      std::string_view text = step.text;
      // An append may not exceed the room: of 300 characters the last 150 are kept, for both panes
      // alike.
      if (text.size() > kRoom) text = text.substr(text.size() - kRoom);
      if (step.read) {
        EXPECT_EQ(windows.GetWindowText(pane), windows.GetWindowText(reference));
      }
      if (step.anchor >= 0) {
        Select(reference, step.anchor, step.caret);
        Select(pane, step.anchor, step.caret);
      }
      codes.clear();
      referenceTold.told.clear();
      paneTold.told.clear();
      AppendByMessages(windows, reference, text, kRoom);
      // Both panes report to the same parent, so the codes are put aside and cleared before the
      // other pane's turn.
      referenceCodes = codes;
      codes.clear();
      // False means the append was not made, so the messages do it; a half-made change would show
      // in the comparisons below.
      if (Model(pane).AppendKeepingNewest(windows, pane, text, kRoom)) {
        ++ownWay;
      } else {
        AppendByMessages(windows, pane, text, kRoom);
      }
      paneCodes = codes;
      EXPECT_EQ(paneCodes, referenceCodes);
      EXPECT_EQ(paneTold.told, referenceTold.told);
      EXPECT_EQ(Model(pane).text(), Model(reference).text());
      EXPECT_EQ(Lines(Model(pane)), Lines(Model(reference)));
      EXPECT_EQ(windows.SendMessage(pane, EM_GETSEL, 0, 0),
                windows.SendMessage(reference, EM_GETSEL, 0, 0));
      EXPECT_EQ(Model(pane).firstVisibleLine(), Model(reference).firstVisibleLine());
      EXPECT_EQ(Model(pane).canUndo(), Model(reference).canUndo());
      EXPECT_LE(Model(pane).text().size(), kRoom);
    }
  }
  // The observers are locals and must be taken out before they are destroyed.
  windows.RemoveObserver(&referenceTold);
  windows.RemoveObserver(&paneTold);
  // Most appends went the pane's own way; a selection within the text and
  // a cut in the last line take the messages.
  EXPECT_GE(ownWay, 6 * steps.size() / 2);
  // The undo of the last change is the same too.
  windows.SendMessage(pane, EM_UNDO, 0, 0);
  windows.SendMessage(reference, EM_UNDO, 0, 0);
  EXPECT_EQ(Model(pane).text(), Model(reference).text());
}

}  // namespace
}  // namespace corvane
