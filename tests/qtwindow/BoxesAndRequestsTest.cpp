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
// The look of Windows 3.1, pixel by pixel, on the pictures the README
// shows: a push button's black frame without its corner pixels, its white
// highlight and two-pixel dark grey shadow on the light grey face; the
// default button's frame two pixels thick; a check box of 13 pixels with a
// black frame and an X; a group box's caption on its frame's top line.
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kWhitePixel = qRgb(255, 255, 255);
constexpr QRgb kShadow = qRgb(128, 128, 128);
constexpr QRgb kFace = qRgb(192, 192, 192);

// The widget's own rectangle in a picture of its top-level widget.
QRect InPicture(QWidget* widget) {
  return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

void ExpectPushButton(const QImage& picture, const QRect& r, bool isDefault) {
  SCOPED_TRACE(isDefault ? "default button" : "push button");
  for (QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
    EXPECT_NE(picture.pixel(corner), kBlack) << "corner " << corner.x() << "," << corner.y();
  EXPECT_EQ(picture.pixel(r.left() + 1, r.top()), kBlack);
  EXPECT_EQ(picture.pixel(r.right() - 1, r.bottom()), kBlack);
  EXPECT_EQ(picture.pixel(r.left(), r.top() + 1), kBlack);
  EXPECT_EQ(picture.pixel(r.right(), r.bottom() - 1), kBlack);
  const int frame = isDefault ? 2 : 1;
  if (isDefault) {
    EXPECT_EQ(picture.pixel(r.left() + 1, r.top() + 1), kBlack);
    EXPECT_EQ(picture.pixel(r.right() - 1, r.bottom() - 1), kBlack);
  }
  const QRect inner = r.adjusted(frame, frame, -frame, -frame);
  EXPECT_EQ(picture.pixel(inner.left(), inner.top() + 3), kWhitePixel);
  EXPECT_EQ(picture.pixel(inner.left() + 3, inner.top()), kWhitePixel);
  EXPECT_EQ(picture.pixel(inner.right(), inner.top() + 3), kShadow);
  EXPECT_EQ(picture.pixel(inner.right() - 1, inner.top() + 3), kShadow);
  EXPECT_EQ(picture.pixel(inner.left() + 3, inner.bottom()), kShadow);
  EXPECT_EQ(picture.pixel(inner.left() + 3, inner.bottom() - 1), kShadow);
  EXPECT_EQ(picture.pixel(inner.left() + 2, inner.top() + 2), kFace);
}

TEST_F(BoxesAndRequestsTest, Screenshots) {
  Start({"/L"});
  QImage pathMode = frontend->Grab(Main().hwnd());
  ASSERT_FALSE(pathMode.isNull());
  ExpectPushButton(pathMode, InPicture(Widget(ID_BUTTON_UNDO)), false);
  ExpectPushButton(pathMode, InPicture(Widget(IDOK)), true);
  // The File menu opened by Alt+F, drawn from the model's menu mode.
  frontend->Input([&](UserInput& input) { return input.Char(Control(ID_COMMANDEDIT), 'f', true); });
  ASSERT_TRUE(Windows().menuMode().active());
  QApplication::processEvents();
  QImage fileMenu = frontend->Grab(Main().hwnd());
  frontend->Input(
      [&](UserInput& input) { return input.KeyStroke(Control(ID_COMMANDEDIT), VK_ESCAPE); });
  frontend->Input(
      [&](UserInput& input) { return input.KeyStroke(Control(ID_COMMANDEDIT), VK_ESCAPE); });
  ASSERT_FALSE(Windows().menuMode().active());
  EXPECT_NE(fileMenu, pathMode);
  app->ClickMode();
  frontend->Repaint();
  QApplication::processEvents();
  QImage setMode = frontend->Grab(Main().hwnd());
  ASSERT_FALSE(setMode.isNull());
  EXPECT_NE(pathMode, setMode);
  app->ClickMode();

  // The Settings dialog, with its check boxes and group boxes.
  QImage settings;
  QTimer::singleShot(0, [&] {
    std::vector<HWND> dialogs = OpenDialogs(Windows());
    ASSERT_FALSE(dialogs.empty());
    const HWND dialog = dialogs.back();
    frontend->Repaint();
    settings = frontend->Grab(dialog);
    QWidget* check = nullptr;
    HWND checkWindow = 0;
    QWidget* group = nullptr;
    for (HWND control : Windows().Children(dialog)) {
      const uint32_t type = Windows().GetStyle(control) & BS_TYPEMASK;
      if (Windows().InfoOf(control)->className != "button") continue;
      if (!check && type == BS_AUTOCHECKBOX) {
        check = frontend->WidgetOf(control);
        checkWindow = control;
      }
      if (!group && type == BS_GROUPBOX && !Windows().GetWindowText(control).empty())
        group = frontend->WidgetOf(control);
    }
    ASSERT_NE(check, nullptr);
    ASSERT_NE(group, nullptr);
    {
      SCOPED_TRACE("check box");
      const QRect r = InPicture(check);
      const int top = r.top() + (r.height() - 13) / 2;
      for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(settings.pixel(r.left() + i, top), kBlack) << i;
        EXPECT_EQ(settings.pixel(r.left() + i, top + 12), kBlack) << i;
        EXPECT_EQ(settings.pixel(r.left(), top + i), kBlack) << i;
        EXPECT_EQ(settings.pixel(r.left() + 12, top + i), kBlack) << i;
      }
      EXPECT_NE(settings.pixel(r.left() + 13, top + 6), kBlack) << "the box is 13 pixels";
      // An X when checked: both diagonals through the middle; white else.
      const bool checked = Windows().SendMessage(checkWindow, BM_GETCHECK, 0, 0) != 0;
      EXPECT_EQ(settings.pixel(r.left() + 6, top + 3), kWhitePixel);
      EXPECT_EQ(settings.pixel(r.left() + 6, top + 6), checked ? kBlack : kWhitePixel);
      EXPECT_EQ(settings.pixel(r.left() + 1, top + 1), checked ? kBlack : kWhitePixel);
      EXPECT_EQ(settings.pixel(r.left() + 11, top + 1), checked ? kBlack : kWhitePixel);
    }
    {
      SCOPED_TRACE("group box");
      const QRect r = InPicture(group);
      const QFontMetrics metrics(group->font());
      const int line = r.top() + metrics.height() / 2;
      const int left = r.left() + metrics.averageCharWidth();
      EXPECT_EQ(settings.pixel(r.left() + 1, line), kBlack) << "the top line";
      EXPECT_EQ(settings.pixel(left - 1, line), kBlack) << "up to the caption";
      EXPECT_NE(settings.pixel(left, line), kBlack) << "broken behind the caption";
      EXPECT_EQ(settings.pixel(r.right() - 1, line), kBlack) << "after the caption";
      // The caption's letters (smoothed: dark, not all black) on the line.
      int dark = 0;
      for (int x = left; x < left + 20; ++x)
        for (int y = r.top(); y < r.top() + metrics.height(); ++y)
          dark += (qGray(settings.pixel(x, y)) < 96 && y == line) ? 1 : 0;
      EXPECT_GT(dark, 0);
    }
    QTest::mouseClick(frontend->WidgetOf(Windows().GetDlgItem(dialog, IDCANCEL)), Qt::LeftButton);
  });
  frontend->Input([&](UserInput& input) { return input.ChooseMenu(Main().hwnd(), CMD_SETTINGS); });
  ASSERT_FALSE(settings.isNull());

  if (const char* folder = std::getenv("CORVANE_SCREENSHOTS")) {
    QDir().mkpath(folder);
    EXPECT_TRUE(pathMode.save(QString(folder) + "/main-window-path.png"));
    EXPECT_TRUE(setMode.save(QString(folder) + "/main-window-set.png"));
    EXPECT_TRUE(settings.save(QString(folder) + "/settings-dialog.png"));
    EXPECT_TRUE(fileMenu.save(QString(folder) + "/main-window-menu.png"));
  }
}

}  // namespace
}  // namespace corvane::testing
