// The main window in real Qt widgets: typing, keys, clicks and double
// clicks reach the model and the model's changes show in the widgets; the
// pixels the Parts name are where they belong.
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "qtwindow/WindowFixture.h"
#include "ui/qt/TextControlWidgets.h"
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
  auto* bar = MainWidget()->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QAction* settings = nullptr;
  QAction* help = nullptr;
  for (QAction* action : bar->actions()) {
    if (action->text() == "&Settings...") settings = action;
    if (action->text() == "&Help") help = action;
  }
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(help, nullptr);
  const QRect helpRect = bar->actionGeometry(help);
  // At the right end, with the bar's room between it and the other titles.
  EXPECT_GE(helpRect.right(), bar->width() - 12) << helpRect.right() << " of " << bar->width();
  EXPECT_GT(helpRect.left(), bar->actionGeometry(settings).right() + bar->width() / 2);
  EXPECT_EQ(bar->actionAt(helpRect.center()), help);

  // Alt+H from the command edit box opens it; Left goes on to the menu
  // before it, as the bar's own order has it.
  QWidget* edit = Widget(ID_COMMANDEDIT);
  QTest::keyClick(edit, Qt::Key_H, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return help->menu()->isVisible(); }));
  EXPECT_EQ(bar->activeAction(), help);
  QTest::keyClick(help->menu(), Qt::Key_Left);
  EXPECT_EQ(bar->activeAction(), settings);
  QTest::keyClick(bar, Qt::Key_Right);
  EXPECT_EQ(bar->activeAction(), help);
  QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : bar,
                  Qt::Key_Escape);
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

}  // namespace
}  // namespace corvane::testing
