// The main window in real Qt widgets: typing, keys, clicks and double
// clicks reach the model and the model's changes show in the widgets; the
// pixels the Parts name are where they belong.
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>

#include "qtwindow/WindowFixture.h"
#include "ui/qt/MenuWidgets.h"
#include "ui/qt/ModelWidgets.h"
#include "ui/qt/TextControlWidgets.h"
#include "ui/window/Dialog.h"
#include "ui/window/EditControl.h"

namespace corvane::testing {
namespace {

using MainWindowWidgetsTest = WindowFixture;

constexpr QRgb kGrey = qRgb(128, 128, 128);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kLightGrey = qRgb(192, 192, 192);
constexpr QRgb kRed = qRgb(255, 0, 0);

std::string Shown(QWidget* widget) {
  if (auto* edit = dynamic_cast<EditWidget*>(widget)) return edit->text();
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  return {};
}

TEST_F(MainWindowWidgetsTest, TypingAndEnterRunTheCommandAndEmptyTheBox) {
  Start();
  auto* edit = dynamic_cast<EditWidget*>(Widget(ID_COMMANDEDIT));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  QTest::keyClicks(edit, "-c:\\b");
  EXPECT_EQ(Windows().GetWindowText(Control(ID_COMMANDEDIT)), "-c:\\b");
  EXPECT_EQ(edit->text(), "-c:\\b");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_NE(PaneText().find("C:\\B removed from path."), std::string::npos) << PaneText();
  EXPECT_EQ(edit->text(), "");
  // The pane's widget shows the pane's text.
  auto* pane = dynamic_cast<EditWidget*>(frontend->WidgetOf(Main().outputPane()));
  ASSERT_NE(pane, nullptr);
  EXPECT_NE(pane->text().find("C:\\A;C:\\DOS"), std::string::npos);
}

// A command writes the pane line by line; the pane's widget shows where the
// model ends: after the input, and while a dialog the input opened waits,
// at once.
TEST_F(MainWindowWidgetsTest, ThePaneWidgetScrollsAsTheModelAfterAnInputAndWhileADialogWaits) {
  Start();
  QWidget* pane = frontend->WidgetOf(Main().outputPane());
  ASSERT_NE(pane, nullptr);
  auto* bar = pane->findChild<QScrollBar*>();
  ASSERT_NE(bar, nullptr);
  auto* model = Windows().ModelOf<EditModel>(Main().outputPane());
  auto showsModel = [&] {
    const int lines = static_cast<int>(model->lines().size());
    const int shown = static_cast<int>(model->visibleLines());
    return bar->maximum() == std::max(0, lines - shown) &&
           bar->value() == static_cast<int>(model->firstVisibleLine());
  };
  // One command that adds 30 directories lists them, each on a line.
  std::string command;
  for (int i = 0; i < 30; ++i) command += " +C:\\X" + std::to_string(i);
  frontend->Input([&](UserInput& input) { return input.SetText(Main().commandEdit(), command); });
  frontend->Input(
      [&](UserInput& input) { return input.KeyStroke(Main().commandEdit(), VK_RETURN); });
  ASSERT_GT(model->firstVisibleLine(), 0u) << PaneText();
  EXPECT_TRUE(showsModel());

  std::optional<bool> shownInDialog;
  QTimer::singleShot(0, [&] {
    if (OpenDialogs(Windows()).empty()) return;
    for (int i = 0; i < 20; ++i) Main().Append("line\r\n");
    shownInDialog = showsModel();
    HWND dialog = OpenDialogs(Windows()).back();
    QTest::mouseClick(frontend->WidgetOf(Windows().GetDlgItem(dialog, IDCANCEL)), Qt::LeftButton);
  });
  frontend->Input([&](UserInput& input) { return input.ChooseMenu(Main().hwnd(), CMD_SETTINGS); });
  ASSERT_TRUE(shownInDialog.has_value()) << "no dialog";
  EXPECT_TRUE(*shownInDialog);
  EXPECT_TRUE(showsModel());
}

TEST_F(MainWindowWidgetsTest, EscapeEmptiesTheBoxAndBackspaceEdits) {
  Start();
  auto* edit = dynamic_cast<EditWidget*>(Widget(ID_COMMANDEDIT));
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "/LX");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(Windows().GetWindowText(Control(ID_COMMANDEDIT)), "/L");
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(Windows().GetWindowText(Control(ID_COMMANDEDIT)), "");
  EXPECT_EQ(edit->text(), "");
}

TEST_F(MainWindowWidgetsTest, TheModeButtonAltMAndTabSwitchAndMoveTheFocus) {
  Start();
  QTest::mouseClick(Widget(ID_BUTTON_MODE), Qt::LeftButton);
  EXPECT_EQ(Main().mode(), Mode::Set);
  EXPECT_EQ(Shown(Widget(ID_MODELABEL)), "SET");
  EXPECT_EQ(Shown(Widget(ID_BUTTON_DELETE)), "Del Variable");
  auto* list = qobject_cast<QListWidget*>(Widget(ID_VARLIST));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisibleTo(MainWidget()));
  EXPECT_FALSE(frontend->WidgetOf(Main().outputPane())->isVisibleTo(MainWidget()));
  EXPECT_FALSE(Widget(ID_BUTTON_UNDO)->isEnabled());
  EXPECT_GT(list->count(), 0);

  // Tab in SET mode moves the focus into the list.
  auto* edit = dynamic_cast<EditWidget*>(Widget(ID_COMMANDEDIT));
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_EQ(Windows().GetFocus(), Control(ID_VARLIST));
  EXPECT_TRUE(list->hasFocus()) << "the list's widget follows the model's focus";

  // Alt+M in the edit box switches back.
  QTest::keyClick(edit, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(Main().mode(), Mode::Path);
  EXPECT_EQ(Shown(Widget(ID_BUTTON_DELETE)), "Del Redundant");
  EXPECT_TRUE(Widget(ID_BUTTON_UNDO)->isEnabled());
  EXPECT_FALSE(list->isVisibleTo(MainWidget()));
}

TEST_F(MainWindowWidgetsTest, ADoubleClickOnAVariableCopiesItIntoTheBox) {
  Start();
  QTest::mouseClick(Widget(ID_BUTTON_MODE), Qt::LeftButton);
  auto* list = qobject_cast<QListWidget*>(Widget(ID_VARLIST));
  ASSERT_NE(list, nullptr);
  QList<QListWidgetItem*> temp = list->findItems("TEMP=", Qt::MatchStartsWith);
  ASSERT_EQ(temp.size(), 1);
  const QPoint at = list->visualItemRect(temp.front()).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(list->currentItem(), temp.front());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  const std::string variable = temp.front()->text().toStdString();
  EXPECT_EQ(Windows().GetWindowText(Control(ID_COMMANDEDIT)), variable);
  EXPECT_EQ(Shown(Widget(ID_COMMANDEDIT)), variable);
  EXPECT_EQ(Windows().GetFocus(), Control(ID_COMMANDEDIT));
}

TEST_F(MainWindowWidgetsTest, HelpStandsAtTheRightEndOfTheMenuBarAndOpensWithAltH) {
  Start();
  MenuBarWidget* bar = static_cast<TopLevelWidget*>(MainWidget())->menuBar();
  ASSERT_NE(bar, nullptr);
  const std::vector<QRect> items = bar->ItemRects();
  ASSERT_EQ(items.size(), 3u);
  // At the right end, with the bar's room between it and the other titles.
  EXPECT_EQ(items[2].right(), bar->width() - 1);
  EXPECT_GT(items[2].left(), items[1].right() + bar->width() / 2);
  EXPECT_EQ(bar->height(), Windows().GetSystemMetrics(SM_CYMENU));

  // Alt+H from the command edit box opens it in the model, and the bar
  // shows the model's state; Left goes on to the menu before it, as the
  // bar's own order has it, Right back, Escape twice leaves.
  QWidget* edit = Widget(ID_COMMANDEDIT);
  const MenuMode& mode = Windows().menuMode();
  QTest::keyClick(edit, Qt::Key_H, Qt::AltModifier);
  ASSERT_TRUE(mode.active());
  EXPECT_EQ(mode.state().bar, 2);
  EXPECT_TRUE(bar->popup()->isVisible());
  // The popup lies under its title, inside the window.
  EXPECT_LE(bar->popup()->geometry().right(), MainWidget()->width() - 1);
  EXPECT_EQ(bar->popup()->geometry().top(), bar->height() - 1);
  QTest::keyClick(edit, Qt::Key_Left);
  EXPECT_EQ(mode.state().bar, 1);
  EXPECT_FALSE(bar->popup()->isVisible()) << "Settings... has no popup";
  QTest::keyClick(edit, Qt::Key_Right);
  EXPECT_EQ(mode.state().bar, 2);
  EXPECT_TRUE(bar->popup()->isVisible());
  QTest::keyClick(edit, Qt::Key_Escape);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(mode.active());
  EXPECT_FALSE(bar->popup()->isVisible());
  // The edit box took none of those keys.
  EXPECT_EQ(Windows().GetWindowText(Control(ID_COMMANDEDIT)), "");
}

TEST_F(MainWindowWidgetsTest, AltAloneSelectsTheBarAndAClickChoosesAnItem) {
  Start();
  MenuBarWidget* bar = static_cast<TopLevelWidget*>(MainWidget())->menuBar();
  ASSERT_NE(bar, nullptr);
  QWidget* edit = Widget(ID_COMMANDEDIT);
  QTest::keyClick(edit, Qt::Key_Alt);
  ASSERT_TRUE(Windows().menuMode().active());
  EXPECT_EQ(Windows().menuMode().state().bar, 0);
  EXPECT_FALSE(bar->popup()->isVisible());
  QTest::keyClick(edit, Qt::Key_Alt);
  EXPECT_FALSE(Windows().menuMode().active());
  // A click on Help opens it with nothing highlighted, a click on its
  // separator does nothing, a click beside the menu closes it.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ItemRects()[2].center());
  ASSERT_TRUE(bar->popup()->isVisible());
  EXPECT_EQ(Windows().menuMode().state().item, -1);
  QTest::mouseClick(bar->popup(), Qt::LeftButton, {}, bar->popup()->ItemRects()[1].center());
  EXPECT_TRUE(Windows().menuMode().active());
  // The mouse over an item highlights it; over another title, opens that.
  QTest::mouseMove(bar->popup(), bar->popup()->ItemRects()[2].center());
  EXPECT_EQ(Windows().menuMode().state().item, 2);
  QTest::mouseMove(bar, bar->ItemRects()[0].center());
  EXPECT_EQ(Windows().menuMode().state().bar, 0);
  EXPECT_TRUE(bar->popup()->isVisible());
  QTest::mouseMove(bar, bar->ItemRects()[2].center());
  QTest::mouseClick(edit, Qt::LeftButton);
  EXPECT_FALSE(Windows().menuMode().active());
  EXPECT_FALSE(bar->popup()->isVisible());
  // So does a click into the output pane's text, and the click is the
  // menu's.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ItemRects()[0].center());
  ASSERT_TRUE(Windows().menuMode().active());
  QWidget* pane = frontend->WidgetOf(Main().outputPane());
  QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_FALSE(Windows().menuMode().active());
}

TEST_F(MainWindowWidgetsTest, TheFramesLieWhereTheModelDrewThem) {
  Start();
  QImage client = frontend->GrabClient(Main().hwnd());
  ASSERT_FALSE(client.isNull());
  // The output pane at 8,70 and the command edit box at 8,38 (baseX 8,
  // baseY 16): sunken frames, grey left and top, white right and bottom.
  ASSERT_EQ(SystemFontUnits().x, 8);
  ASSERT_EQ(SystemFontUnits().y, 16);
  EXPECT_EQ(client.pixel(5, 150), kGrey);             // the pane's left line
  EXPECT_EQ(client.pixel(100, 67), kGrey);            // the pane's top line
  EXPECT_EQ(client.pixel(5, 45), kGrey);              // the edit box's left line
  EXPECT_EQ(client.pixel(100, 38 + 22 + 1), kWhite);  // the edit box's bottom line
  // The raised frame inside the client area: white left, grey right.
  EXPECT_EQ(client.pixel(1, 150), kWhite);
  EXPECT_EQ(client.pixel(client.width() - 1, 150), kGrey);
}

// At a device-pixel ratio of 2 each pixel the model drew becomes a block of
// 2 by 2 screen pixels of its colour: no blur, nothing shifted.
TEST_F(MainWindowWidgetsTest, AtTwiceTheScaleEachModelPixelIsASharpBlock) {
  Start();
  frontend->Repaint();
  const Surface* surface = Windows().SurfaceOf(Main().hwnd());
  ASSERT_NE(surface, nullptr);
  QWidget* client = static_cast<TopLevelWidget*>(MainWidget())->client();
  QImage scaled(client->size() * 2, QImage::Format_RGB32);
  scaled.setDevicePixelRatio(2);
  client->render(&scaled, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  int wrong = 0;
  for (int y = 0; y < surface->height; ++y) {
    for (int x = 0; x < surface->width; ++x) {
      const COLORREF c = *surface->At(x, y);
      const QRgb want = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
      for (int d = 0; d < 4; ++d)
        wrong += scaled.pixel(2 * x + d % 2, 2 * y + d / 2) != want ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(MainWindowWidgetsTest, TheFreeSpaceFieldIsRedBelow32) {
  Start();
  QTest::mouseClick(Widget(ID_BUTTON_MODE), Qt::LeftButton);
  auto fieldColour = [&] {
    QWidget* field = Widget(ID_ENVFREE);
    QImage picture = frontend->GrabClient(Main().hwnd());
    const QPoint at = field->mapTo(field->window(), QPoint(2, field->height() / 2));
    const QPoint inClient = at - QPoint(0, field->window()->height() - picture.height());
    return picture.pixel(inClient);
  };
  auto setFree = [&](int wanted) {
    app->EnterCommand("X=");
    const int free = std::stoi(Windows().GetWindowText(Control(ID_ENVFREE)));
    // "X=" and the value take the value's length and three bytes.
    app->EnterCommand("X=" + std::string(static_cast<std::size_t>(free - 3 - wanted), 'a'));
    frontend->Repaint();
    ASSERT_EQ(Windows().GetWindowText(Control(ID_ENVFREE)), std::to_string(wanted));
  };
  setFree(31);
  EXPECT_EQ(fieldColour(), kRed);
  setFree(32);
  EXPECT_EQ(fieldColour(), kLightGrey);
}

TEST_F(MainWindowWidgetsTest, Picture) {
  Start();
  QImage picture = Picture();
  if (const char* out = std::getenv("CORVANE_SHOT")) picture.save(out);
  EXPECT_EQ(picture.width(), frontend->GrabClient(Main().hwnd()).width());
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// The command edit box draws the model's selection in the highlight colour
// and its caret; a click moves the caret to the character under the pointer.
TEST_F(MainWindowWidgetsTest, TheEditBoxDrawsTheSelectionAndAClickMovesTheCaret) {
  Start();
  auto* edit = dynamic_cast<EditWidget*>(Widget(ID_COMMANDEDIT));
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "+C:\\TEMP");
  auto* model = Windows().ModelOf<EditModel>(Control(ID_COMMANDEDIT));
  const int home = model->XOf(0);
  const int third = model->XOf(3);
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(third, edit->height() / 2));
  EXPECT_EQ(model->caret(), 3u);
  QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(model->selectionStart(), 0u);
  EXPECT_EQ(model->selectionEnd(), 3u);
  const QImage picture = edit->grab().toImage();
  EXPECT_EQ(picture.pixel((home + third) / 2, 1), qRgb(0, 0, 128)) << "the selection";
  EXPECT_EQ(picture.pixel(model->XOf(6), 1), kWhite) << "after it";
}

// The window shows the machine's text in its code page, and a character
// typed goes in as the code page's byte for it.
struct CodePageCase {
  const char* name;
  const char* setting;  // machine.ini's [Windows] CodePage=, or none
  QChar shown;          // byte 82h on screen
  char typed;           // the byte of a typed U+00E9
};

class CodePageWindowTest : public WindowFixture,
                           public ::testing::WithParamInterface<CodePageCase> {};

TEST_P(CodePageWindowTest, BytesShowAsTheCodePageHasThem) {
  const CodePageCase& c = GetParam();
  if (*c.setting) {
    const std::filesystem::path ini = machine.folder() / "machine.ini";
    std::ifstream in(ini);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.replace(text.find("[Windows]\n"), 10,
                 std::string("[Windows]\nCodePage=") + c.setting + "\n");
    AppMachine::WriteHostFile(ini, text);
  }
  Start();
  // SET mode's list shows the variable's byte 82h.
  app->ClickMode();
  app->EnterCommand("X=\x82");
  frontend->Repaint();
  auto* list = qobject_cast<QListWidget*>(frontend->WidgetOf(Main().variableList()));
  ASSERT_NE(list, nullptr);
  bool shown = false;
  for (int i = 0; i < list->count(); ++i)
    shown = shown || list->item(i)->text() == QString("X=") + c.shown;
  EXPECT_TRUE(shown);
  app->ClickMode();
  QWidget* edit = Widget(ID_COMMANDEDIT);
  edit->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0x00E9)));
  QApplication::sendEvent(edit, &press);
  EXPECT_EQ(Windows().GetWindowText(Control(ID_COMMANDEDIT)), std::string(1, c.typed));
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePageWindowTest,
                         ::testing::Values(CodePageCase{"Ansi", "", QChar(0x201A), '\xE9'},
                                           CodePageCase{"Oem437", "437", QChar(0x00E9), '\x82'},
                                           CodePageCase{"Oem850", "850", QChar(0x00E9), '\x82'}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
