// Menus by keyboard, through the batch protocol's key requests: the keys a
// user presses, the messages the window gets as Windows sends them, the
// menu state the result shows and the command chosen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/FakeHost.h"
#include "ui/TestWindow.h"
#include "ui/batch/BatchFrontend.h"
#include "ui/batch/Json.h"
#include "ui/window/UserInput.h"

namespace corvane {
namespace {

using testing::FakeHost;
using testing::TestWindow;

// The main window and the command edit box, with the menu messages they
// get written down as text; the main window's commands are kept from it.
class MenuKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.window = &window.main;
    for (HWND hwnd : {window.main.hwnd(), window.main.commandEdit()}) {
      auto previous = std::make_shared<WNDPROC>();
      *previous = windows().SubclassWindow(
          hwnd, [this, previous](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (Record(m, w, l)) return 0;
            return windows().CallWindowProc(*previous, h, m, w, l);
          });
    }
  }

  WindowSystem& windows() { return window.windows; }

  std::string TitleOf(HMENU handle) {
    for (const MenuItem& item : windows().GetMenu(window.main.hwnd())->items)
      if (item.handle == handle) return item.text;
    return "?";
  }

  // True for a command, which is kept from the window.
  bool Record(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_SYSCOMMAND:
        if (wParam == SC_KEYMENU)
          messages.push_back(
              "keymenu " + (lParam ? std::string(1, static_cast<char>(lParam)) : std::string("0")));
        return false;
      case WM_INITMENU:
        EXPECT_EQ(wParam, windows().GetMenu(window.main.hwnd())->handle);
        messages.push_back("initmenu");
        return false;
      case WM_INITMENUPOPUP:
        messages.push_back("initpopup " + TitleOf(wParam) + " " + std::to_string(LOWORD(lParam)));
        return false;
      case WM_MENUSELECT:
        if (LOWORD(lParam) == 0xFFFF) {
          messages.push_back("select end");
        } else if (LOWORD(lParam) & MF_POPUP) {
          messages.push_back("select " + TitleOf(wParam));
        } else {
          messages.push_back("select " + std::to_string(wParam));
        }
        return false;
      case WM_COMMAND:
        if (lParam != 0) return false;  // a control's notification
        messages.push_back("command " + std::to_string(wParam));
        return true;
      default:
        return false;
    }
  }

  BatchFrontend batch;
  FakeHost host;
  TestWindow window{batch};
  std::vector<std::string> messages;
};

struct MenuCase {
  const char* name;
  std::vector<const char*> keys;  // each a batch key request's fields
  std::vector<std::string> messages;
  const char* menu;  // the result's window.menu
  std::size_t beeps;
};

const MenuCase kMenuCases[] = {
    {"AltWithALetterOpensItsMenuAtItsFirstItem",
     {R"("char":"f","alt":true)"},
     {"keymenu f", "initmenu", "select &File", "initpopup &File 0", "select 1005"},
     R"({"bar":0,"title":"&File","popup":["&Open","&Save","","E&xit"],"item":0,)"
     R"("highlighted":"&Open"})",
     0},
    {"TheLetterIsTakenInEitherCase",
     {R"("char":"H","alt":true)"},
     {"keymenu H", "initmenu", "select &Help", "initpopup &Help 2", "select 1011"},
     R"({"bar":2,"title":"&Help","popup":["&Contents","","&About..."],"item":0,)"
     R"("highlighted":"&Contents"})",
     0},
    {"DownPassesOverTheSeparatorAndWrapsRound",
     {R"("char":"f","alt":true)", R"("vkey":"DOWN")", R"("vkey":"DOWN")", R"("vkey":"DOWN")"},
     {"keymenu f", "initmenu", "select &File", "initpopup &File 0", "select 1005", "select 1006",
      "select 9999", "select 1005"},
     R"({"bar":0,"title":"&File","popup":["&Open","&Save","","E&xit"],"item":0,)"
     R"("highlighted":"&Open"})",
     0},
    {"UpFromTheFirstItemGoesToTheLast",
     {R"("char":"f","alt":true)", R"("vkey":"UP")"},
     {"keymenu f", "initmenu", "select &File", "initpopup &File 0", "select 1005", "select 9999"},
     R"({"bar":0,"title":"&File","popup":["&Open","&Save","","E&xit"],"item":3,)"
     R"("highlighted":"E&xit"})",
     0},
    {"EnterChoosesTheHighlightedItem",
     {R"("char":"f","alt":true)", R"("vkey":"DOWN")", R"("vkey":"RETURN")"},
     {"keymenu f", "initmenu", "select &File", "initpopup &File 0", "select 1005", "select 1006",
      "select end", "command 1006"},
     "null",
     0},
    {"ALetterChoosesTheItemOfItsMnemonic",
     {R"("char":"f","alt":true)", R"("char":"x")"},
     {"keymenu f", "initmenu", "select &File", "initpopup &File 0", "select 1005", "select 9999",
      "select end", "command 9999"},
     "null",
     0},
    {"ALetterWithAltHeldChoosesAsWell",
     {R"("char":"h","alt":true)", R"("char":"a","alt":true)"},
     {"keymenu h", "initmenu", "select &Help", "initpopup &Help 2", "select 1011", "select 1000",
      "select end", "command 1000"},
     "null",
     0},
    {"ALetterNoItemHasBeepsAndTheMenuStaysOpen",
     {R"("char":"f","alt":true)", R"("char":"q")"},
     {"keymenu f", "initmenu", "select &File", "initpopup &File 0", "select 1005"},
     R"({"bar":0,"title":"&File","popup":["&Open","&Save","","E&xit"],"item":0,)"
     R"("highlighted":"&Open"})",
     1},
    {"AltWithALetterNoMenuHasBeepsAndOpensNothing",
     {R"("char":"q","alt":true)"},
     {"keymenu q", "initmenu"},
     "null",
     1},
    {"AltWithAPlainItemOfTheBarChoosesIt",
     {R"("char":"s","alt":true)"},
     {"keymenu s", "initmenu", "select 1009", "select end", "command 1009"},
     "null",
     0},
    {"EscapeClosesThePopupThenLeavesTheBar",
     {R"("char":"f","alt":true)", R"("vkey":"ESCAPE")", R"("vkey":"ESCAPE")"},
     {"keymenu f", "initmenu", "select &File", "initpopup &File 0", "select 1005", "select &File",
      "select end"},
     "null",
     0},
    {"EscapeOnceLeavesTheBarHighlighted",
     {R"("char":"f","alt":true)", R"("vkey":"ESCAPE")"},
     {"keymenu f", "initmenu", "select &File", "initpopup &File 0", "select 1005", "select &File"},
     R"({"bar":0,"title":"&File","popup":null,"item":null,"highlighted":null})",
     0},
    {"AltAloneSelectsTheBarAndArrowsMoveRoundIt",
     {R"("vkey":"MENU")", R"("vkey":"RIGHT")", R"("vkey":"RIGHT")", R"("vkey":"RIGHT")",
      R"("vkey":"LEFT")"},
     {"keymenu 0", "initmenu", "select &File", "select 1009", "select &Help", "select &File",
      "select &Help"},
     R"({"bar":2,"title":"&Help","popup":null,"item":null,"highlighted":null})",
     0},
    {"F10SelectsTheBarAndALetterOpensAMenu",
     {R"("vkey":"F10")", R"("char":"h")", R"("vkey":"RETURN")"},
     {"keymenu 0", "initmenu", "select &File", "select &Help", "initpopup &Help 2", "select 1011",
      "select end", "command 1011"},
     "null",
     0},
    {"DownOnTheBarOpensTheMenu",
     {R"("vkey":"F10")", R"("vkey":"DOWN")"},
     {"keymenu 0", "initmenu", "select &File", "initpopup &File 0", "select 1005"},
     R"({"bar":0,"title":"&File","popup":["&Open","&Save","","E&xit"],"item":0,)"
     R"("highlighted":"&Open"})",
     0},
    {"EnterOnAPlainItemOfTheBarChoosesIt",
     {R"("vkey":"MENU")", R"("vkey":"RIGHT")", R"("vkey":"RETURN")"},
     {"keymenu 0", "initmenu", "select &File", "select 1009", "select end", "command 1009"},
     "null",
     0},
    {"WithAMenuOpenTheArrowsOpenTheNeighboursMenus",
     {R"("char":"f","alt":true)", R"("vkey":"RIGHT")", R"("vkey":"RIGHT")"},
     {"keymenu f", "initmenu", "select &File", "initpopup &File 0", "select 1005", "select 1009",
      "select &Help", "initpopup &Help 2", "select 1011"},
     R"({"bar":2,"title":"&Help","popup":["&Contents","","&About..."],"item":0,)"
     R"("highlighted":"&Contents"})",
     0},
    {"LeftFromTheFirstMenuOpensTheLast",
     {R"("char":"f","alt":true)", R"("vkey":"LEFT")", R"("vkey":"DOWN")", R"("vkey":"DOWN")"},
     {"keymenu f", "initmenu", "select &File", "initpopup &File 0", "select 1005", "select &Help",
      "initpopup &Help 2", "select 1011", "select 1000", "select 1011"},
     R"({"bar":2,"title":"&Help","popup":["&Contents","","&About..."],"item":0,)"
     R"("highlighted":"&Contents"})",
     0},
    {"AltOrF10AgainLeavesMenuMode",
     {R"("vkey":"MENU")", R"("vkey":"MENU")", R"("vkey":"F10")", R"("vkey":"F10")"},
     {"keymenu 0", "initmenu", "select &File", "select end", "keymenu 0", "initmenu",
      "select &File", "select end"},
     "null",
     0},
    {"AltWithTheLettersOfTheButtonsStaysWithTheCommandEditBox",
     {R"("char":"m","alt":true)"},
     {},
     "null",
     0},
};

class MenuKeyTable : public MenuKeyboardTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuKeyTable, KeysMessagesStateAndCommand) {
  const MenuCase& c = GetParam();
  JsonValue result;
  std::size_t beeps = 0;
  for (const char* key : c.keys) {
    result = batch.HandleLine(host, host, std::string(R"({"type":"key","id":122,)") + key + "}");
    ASSERT_EQ(result.Find("error"), nullptr) << key;
    beeps += result.Find("beeps")->Items().size();
  }
  EXPECT_EQ(messages, c.messages);
  EXPECT_EQ(WriteJson(*result.Find("window")->Find("menu")), c.menu);
  EXPECT_EQ(beeps, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKeyTable, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuKeyboardTest, OtherInputLeavesMenuModeFirst) {
  batch.HandleLine(host, host, R"({"type":"key","id":122,"char":"f","alt":true})");
  JsonValue result = batch.HandleLine(host, host, R"({"type":"text","id":122,"text":"x"})");
  EXPECT_EQ(WriteJson(*result.Find("window")->Find("menu")), "null");
  EXPECT_EQ(messages.back(), "select end");
  EXPECT_EQ(windows().GetWindowText(window.main.commandEdit()), "x");
}

TEST_F(MenuKeyboardTest, LosingTheActivationLeavesMenuMode) {
  batch.HandleLine(host, host, R"({"type":"key","id":122,"vkey":"MENU"})");
  ASSERT_TRUE(windows().menuMode().active());
  UserInput(windows()).Deactivate();
  EXPECT_FALSE(windows().menuMode().active());
  EXPECT_EQ(messages.back(), "select end");
}

TEST_F(MenuKeyboardTest, AKeyBetweenAltDownAndUpMakesNoMenu) {
  UserInput input(windows());
  HWND edit = window.main.commandEdit();
  input.KeyDown(edit, VK_MENU, true);
  input.KeyDown(edit, VK_DOWN, true);
  input.KeyUp(edit, VK_DOWN, true);
  input.KeyUp(edit, VK_MENU, false);
  EXPECT_FALSE(windows().menuMode().active());
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace corvane
