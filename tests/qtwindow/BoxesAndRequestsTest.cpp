// Message boxes, window requests and the pictures the README shows, in the
// real window.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include "qtwindow/WindowFixture.h"
#include "ui/window/Dialog.h"
#include "ui/window/MessageBox.h"

namespace corvane::testing {
namespace {

using BoxesAndRequestsTest = WindowFixture;

// Clicks the button of the open message box once the box shows.
void ClickInBoxLater(QtWindowFrontend& frontend, WindowSystem& windows, int buttonId,
                     std::string* text) {
  QTimer::singleShot(0, [&frontend, &windows, buttonId, text] {
    std::vector<HWND> dialogs = OpenDialogs(windows);
    ASSERT_FALSE(dialogs.empty());
    *text = MessageBoxText(windows, dialogs.back());
    QWidget* button = frontend.WidgetOf(windows.GetDlgItem(dialogs.back(), buttonId));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
  });
}

TEST_F(BoxesAndRequestsTest, TheExitQuestionIsABoxOfWidgetsAndCancelKeepsTheProgram) {
  Start();
  std::string text;
  ClickInBoxLater(*frontend, Windows(), IDCANCEL, &text);
  frontend->Input([&](UserInput& input) { return input.ChooseMenu(Main().hwnd(), CMD_EXIT); });
  EXPECT_EQ(text, "Quit Corvane and reset Windows environment to original ?");
  EXPECT_FALSE(app->Exited());
  EXPECT_TRUE(OpenDialogs(Windows()).empty());

  ClickInBoxLater(*frontend, Windows(), IDOK, &text);
  frontend->Input([&](UserInput& input) { return input.ChooseMenu(Main().hwnd(), CMD_EXIT); });
  EXPECT_TRUE(app->Exited());
  machine.ExpectSwitchedOff();
}

TEST_F(BoxesAndRequestsTest, HideMinimizeAndUnhideShowOnTheWidget) {
  Start();
  QWidget* top = MainWidget();
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->isVisible());
  app->EnterCommand("/HIDE");
  EXPECT_FALSE(top->isVisible());
  app->EnterCommand("/UNHIDE");
  EXPECT_TRUE(top->isVisible());
  app->EnterCommand("/MIN");
  EXPECT_TRUE(top->isMinimized());
}

TEST_F(BoxesAndRequestsTest, StartedHiddenTheWindowStaysHidden) {
  machine.WriteSetting("StartupMode", "Hidden");
  Start();
  EXPECT_FALSE(MainWidget()->isVisible());
}

// Writes the README's pictures when CORVANE_SCREENSHOTS names a folder
// (make screenshots); always checks that they can be taken.
TEST_F(BoxesAndRequestsTest, Screenshots) {
  Start({"/L"});
  QImage pathMode = frontend->Grab(Main().hwnd());
  app->ClickMode();
  frontend->Repaint();
  QApplication::processEvents();
  QImage setMode = frontend->Grab(Main().hwnd());
  ASSERT_FALSE(pathMode.isNull());
  ASSERT_FALSE(setMode.isNull());
  EXPECT_NE(pathMode, setMode);
  if (const char* folder = std::getenv("CORVANE_SCREENSHOTS")) {
    QDir().mkpath(folder);
    EXPECT_TRUE(pathMode.save(QString(folder) + "/main-window-path.png"));
    EXPECT_TRUE(setMode.save(QString(folder) + "/main-window-set.png"));
  }
}

}  // namespace
}  // namespace corvane::testing
