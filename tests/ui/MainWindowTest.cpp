// The main window through the window layer, headless: its children where
// the program puts them with the system font's 8 by 16 units, its menu,
// the 3-D frames and the colours as the pixels show them.

#include <gtest/gtest.h>

#include <string>

#include "ui/TestWindow.h"
#include "ui/batch/BatchFrontend.h"
#include "ui/main/MainWindow.h"
#include "ui/main/StatusLogo.h"
#include "ui/main/VariableList.h"
#include "ui/window/StaticControl.h"

namespace corvane {
namespace {

using testing::TestWindow;

constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class MainWindowTest : public ::testing::Test {
 protected:
  // The control with the id among the descendants, by creation order.
  std::optional<WindowInfo> Control(int id) {
    return windows().Info(windows().FindDescendant(main().hwnd(), id));
  }
  WindowSystem& windows() { return window.windows; }
  MainWindow& main() { return window.main; }
  COLORREF Pixel(int x, int y) { return *windows().SurfaceOf(main().hwnd())->At(x, y); }

  // The batch front end, with the pixels that it spares itself kept.
  class PixelKeepingBatch : public BatchFrontend {
   public:
    bool KeepsPixels() const override { return true; }
  };

  PixelKeepingBatch screen;
  TestWindow window{screen};
};

TEST_F(MainWindowTest, ChildrenLieWhereTheSystemFontPutsThem) {
  std::optional<WindowInfo> top = windows().Info(main().hwnd());
  EXPECT_EQ(top->rect, (RECT{104, 70, 104 + 486, 70 + 390}));
  EXPECT_EQ(top->text, "Corvane v1.31");
  struct Case {
    HWND window;
    RECT rect;  // x, y, x + width, y + height
  };
  auto at = [](int x, int y, int cx, int cy) { return RECT{x, y, x + cx, y + cy}; };
  const HWND bar = main().buttonBar();
  const HWND status = main().statusBar();
  const Case cases[] = {
      {main().commandEdit(), at(8, 38, 432, 22)},
      {main().outputPane(), at(8, 70, 468, 240)},
      {main().variableList(), at(8, 70, 468, 240)},
      {main().okButton(), at(448, 34, 32, 28)},
      {windows().GetDlgItem(bar, ID_BUTTON_UNDO), at(0, 0, 121, 30)},
      {windows().GetDlgItem(bar, ID_BUTTON_DELETE), at(121, 0, 121, 30)},
      {windows().GetDlgItem(bar, ID_BUTTON_INVALID), at(242, 0, 121, 30)},
      {windows().GetDlgItem(bar, ID_BUTTON_MODE), at(423, 0, 60, 30)},
      {windows().GetDlgItem(bar, ID_MODELABEL), at(366, 6, 54, 18)},
      {windows().GetDlgItem(status, ID_ENVSIZE), at(426, 15, 54, 15)},
      {windows().GetDlgItem(status, ID_ENVFREE), at(366, 15, 54, 15)},
      {windows().GetDlgItem(status, ID_PATHSIZE), at(305, 15, 54, 15)},
      {windows().GetDlgItem(status, ID_MAXPATH), at(245, 15, 54, 15)},
      {windows().GetDlgItem(status, ID_NUMDIRS), at(184, 15, 54, 15)},
      // The bars, placed by the first paint in the client area of 484 by 351.
      {bar, at(0, 0, 484, 31)},
      {status, at(0, 316, 484, 35)},
  };
  for (const Case& c : cases) {
    std::optional<WindowInfo> info = windows().Info(c.window);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->rect, c.rect) << info->className << " " << info->id << " " << info->text;
  }
  // The "MaxPath" label sits at 2W, not 2W + 3.
  std::vector<int> labelX;
  for (HWND child : windows().Children(status))
    if (windows().GetId(child) == ID_STATUSLABEL)
      labelX.push_back(windows().Info(child)->rect.left);
  EXPECT_EQ(labelX, (std::vector<int>{426, 366, 305, 242, 184}));
}

TEST_F(MainWindowTest, TheChildrenComeInTheirOrderWithTheirTextsAndStyles) {
  std::vector<std::string> made;
  for (HWND child : windows().Children(main().hwnd())) {
    std::optional<WindowInfo> info = windows().Info(child);
    made.push_back(info->className + ":" + std::to_string(info->id) + ":" + info->text + ":" +
                   (windows().IsWindowVisible(child) ? "shown" : "hidden"));
  }
  EXPECT_EQ(made, (std::vector<std::string>{
                      "edit:122::shown", "edit:122::shown", "listbox:130::hidden",
                      "button:1:Ok:shown", "listbox:700::hidden", "listbox:102::hidden",
                      "ButtonBarClass:0:ButtonBar:shown", "StatusBarClass:0:StatusBar:shown"}));
  // Id 122 finds the command edit box, which the output pane also carries.
  EXPECT_EQ(windows().GetDlgItem(main().hwnd(), ID_COMMANDEDIT), main().commandEdit());
  EXPECT_EQ(Control(ID_BUTTON_DELETE)->text, "Del &Redundant.");
  EXPECT_EQ(Control(ID_MAXPATH)->text, "MAxPath");
  EXPECT_EQ(windows().GetStyle(main().variableList()) & LBS_SORT, LBS_SORT);
}

TEST_F(MainWindowTest, TheMenuSendsItsCommands) {
  const Menu* menu = windows().GetMenu(main().hwnd());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->name, "CorvaneMenu");
  std::vector<std::string> items;
  for (const MenuItem& item : menu->items) {
    items.push_back(item.text + (item.flags & MF_HELP ? " (help)" : ""));
    for (const MenuItem& inner : item.items)
      items.push_back("  " + (inner.flags & MF_SEPARATOR
                                  ? std::string("-")
                                  : inner.text + " " + std::to_string(inner.id)));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"&File", "  &Open 1005", "  &Save 1006", "  -",
                                             "  E&xit 9999", "&Settings...", "&Help (help)",
                                             "  &Contents 1011", "  -", "  &About... 1000"}));
  EXPECT_EQ(menu->FindCommand(CMD_SETTINGS)->text, "&Settings...");
}

TEST_F(MainWindowTest, TheFramesAreGreyAboveAndLeftAndWhiteBelowAndRight) {
  struct Case {
    const char* where;
    int x;
    int y;
    COLORREF color;
  };
  const Case cases[] = {
      // Around the command edit box (8,38 432x22): x 5 and 441, y 35 and 61.
      {"edit left", 5, 45, kGrey},
      {"edit top", 100, 35, kGrey},
      {"edit right", 441, 45, kWhite},
      {"edit bottom", 100, 61, kWhite},
      {"edit bottom left corner", 5, 61, kGrey},
      {"edit top right corner", 441, 35, kWhite},
      {"inside the frame", 6, 45, kLightGrey},
      // Around the output pane (8,70 468x240, its scroll bar taken in): x 477.
      {"pane left", 5, 100, kGrey},
      {"pane top", 100, 67, kGrey},
      {"pane right", 477, 100, kWhite},
      {"pane bottom", 100, 311, kWhite},
      // Inside the main window: white left, grey right.
      {"main left", 1, 100, kWhite},
      {"main right", 483, 100, kGrey},
      // Inside the status bar (at y 316): white left and top, grey right and bottom.
      {"status left", 1, 330, kWhite},
      {"status top", 100, 317, kWhite},
      {"status right", 483, 330, kGrey},
      {"status bottom", 100, 350, kGrey},
      // Around field 103 (184,15 in the status bar): x 181, y 12.
      {"field left", 181, 316 + 20, kGrey},
      {"field top", 200, 316 + 12, kGrey},
      {"field right", 184 + 54 + 1, 316 + 20, kWhite},
  };
  for (const Case& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.color) << c.where;
  // The logo at 3,10 of the status bar: the C of its first letter.
  EXPECT_EQ(Pixel(3 + 4, 316 + 10), RGB(0, 0, 128));
  EXPECT_EQ(Pixel(3, 316 + 10), kLightGrey);
}

TEST_F(MainWindowTest, TheFreeSpaceFieldIsRedBelow32AndTheModeLabelCyanOnBlue) {
  struct Case {
    int freeSpace;
    COLORREF back;
  };
  const Case cases[] = {{31, kRed}, {32, kLightGrey}, {0, kRed}, {-1, kLightGrey}};
  HWND field = windows().GetDlgItem(main().statusBar(), ID_ENVFREE);
  HWND size = windows().GetDlgItem(main().statusBar(), ID_ENVSIZE);
  for (const Case& c : cases) {
    main().SetStatusField(ID_ENVSIZE, c.freeSpace);
    main().SetStatusField(ID_ENVFREE, c.freeSpace);
    windows().PaintInvalidated();
    auto* model = windows().ModelOf<StaticModel>(field);
    EXPECT_EQ(model->textColor(), RGB(0, 0, 0)) << c.freeSpace;
    EXPECT_EQ(model->backColor(), c.back) << c.freeSpace;
    EXPECT_EQ(Pixel(366 + 27, 316 + 15 + 7), c.back) << c.freeSpace;
    // Only field 106 turns red.
    EXPECT_EQ(windows().ModelOf<StaticModel>(size)->backColor(), kLightGrey) << c.freeSpace;
    EXPECT_EQ(model->font().faceName, "MS Serif");
  }
  auto* label =
      windows().ModelOf<StaticModel>(windows().GetDlgItem(main().buttonBar(), ID_MODELABEL));
  EXPECT_EQ(label->textColor(), RGB(0, 255, 255));
  EXPECT_EQ(label->backColor(), kBlue);
  EXPECT_EQ(Pixel(390, 14), kBlue);
}

TEST_F(MainWindowTest, ThePaneKeepsTheNewest64KilobytesWholeLinesFirst) {
  std::string line = "\r\n" + std::string(98, 'a');  // 100 bytes a line
  for (int i = 0; i < 700; ++i) main().Append(line);
  main().Append("\r\nlast");
  std::string pane = main().PaneText();
  EXPECT_LE(pane.size(), kPaneRoom);
  EXPECT_GT(pane.size(), kPaneRoom - 200);
  EXPECT_EQ(pane.substr(pane.size() - 6), "\r\nlast");
  // The cut falls at a line end.
  EXPECT_EQ(pane.substr(0, 2), "\r\n");
  // Appending goes on at the end.
  main().Append("!");
  EXPECT_EQ(main().PaneText().back(), '!');
}

TEST_F(MainWindowTest, AVariableLongerThanTheEditBoxTakesIsNotCopiedCut) {
  struct Case {
    std::size_t valueLength;
    bool copied;
  };
  // NAME=value of 1023 characters fits; 1024 does not.
  const Case cases[] = {{kCommandRoom - 2, true}, {kCommandRoom - 1, false}};
  for (const Case& c : cases) {
    std::string line = "X=" + std::string(c.valueLength, 'v');
    windows().SendMessage(main().variableList(), LB_RESETCONTENT, 0, 0);
    windows().SendMessage(main().variableList(), LB_ADDSTRING, 0, TextParam(line.c_str()));
    windows().SendMessage(main().variableList(), LB_SETCURSEL, 0, 0);
    windows().SetWindowText(main().commandEdit(), "before");
    screen.ResetEvents();
    windows().SendMessage(main().hwnd(), WM_COMMAND, ID_VARLIST, MAKELPARAM(0, LBN_DBLCLK));
    EXPECT_EQ(windows().GetWindowText(main().commandEdit()), c.copied ? line : "before");
    ASSERT_EQ(screen.boxes().size(), c.copied ? 0u : 1u) << line.size();
    if (!c.copied) {
      EXPECT_EQ(screen.boxes()[0].text, kVariableTooLongText);
    }
  }
}

}  // namespace
}  // namespace corvane
