// Under the real X server, with real key presses: each window where the
// model puts it (the main window, a dialog at its template's place, a
// message box centred on the screen), and the menus worked by the keyboard.

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <sstream>

#include "ui/main/MainMenu.h"
#include "ui/window/Dialog.h"
#include "xvfb/XvfbWindowFixture.h"

namespace corvane::testing {
namespace {

using MenuPlacementTest = XvfbWindowFixture;

// Where the model puts a top-level window's menu bar and client area on the
// screen: what its X window is, without a window manager.
QRect ModelPlace(WindowSystem& windows, HWND window) {
  const int menu = windows.GetMenu(window) ? windows.GetSystemMetrics(SM_CYMENU) : 0;
  const POINT origin = windows.ClientToScreen(window, {0, 0});
  const RECT client = windows.GetClientRect(window);
  return QRect(origin.x, origin.y - menu, client.Width(), client.Height() + menu);
}

// The X window's place as the X server has it.
QRect ServerPlace(QWidget* top) {
  std::string shell;
  EXPECT_EQ(TestServer().Run(
                {"xdotool", "getwindowgeometry", "--shell", std::to_string(top->winId())}, &shell),
            0);
  int x = 0, y = 0, width = 0, height = 0;
  std::stringstream lines(shell);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const int value = std::atoi(line.c_str() + equals + 1);
    if (key == "X") x = value;
    if (key == "Y") y = value;
    if (key == "WIDTH") width = value;
    if (key == "HEIGHT") height = value;
  }
  return QRect(x, y, width, height);
}

// Runs the steps once the modal dialog or box the command opens shows.
void WhileOpen(std::function<void()> steps) {
  QTimer::singleShot(200, std::move(steps));
}

TEST_F(MenuPlacementTest, WindowsAppearAtTheirModelPlacesAndTheMenusOpenByKeys) {
  Start();
  QWidget* main = frontend->WidgetOf(Main().hwnd());
  EXPECT_EQ(ServerPlace(main), ModelPlace(Windows(), Main().hwnd())) << "the main window";

  // Alt+F opens File at its first item; O chooses Open, which shows where
  // its template puts it.
  Xdo({"key", "alt+f"});
  const MenuMode& mode = Windows().menuMode();
  ASSERT_TRUE(mode.active());
  EXPECT_EQ(mode.state().bar, 0);
  EXPECT_EQ(mode.state().item, 0);
  bool placed = false;
  WhileOpen([&] {
    ASSERT_FALSE(OpenDialogs(Windows()).empty());
    const HWND dialog = OpenDialogs(Windows()).back();
    QWidget* top = frontend->WidgetOf(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    EXPECT_EQ(ServerPlace(top), ModelPlace(Windows(), dialog)) << "the Open dialog";
    placed = true;
    Xdo({"key", "Escape"});
  });
  Xdo({"key", "o"});
  EXPECT_TRUE(placed);
  EXPECT_TRUE(OpenDialogs(Windows()).empty());
  EXPECT_FALSE(mode.active());

  // Alt alone, Down, Up (round to E&xit), Enter: the exit question, centred
  // on the screen with its frames (4 pixels) and caption (19 more above);
  // Escape answers Cancel.
  Xdo({"key", "alt"});
  ASSERT_TRUE(mode.active());
  EXPECT_EQ(mode.OpenPopup(), nullptr) << "Alt alone selects the bar";
  Xdo({"key", "Down", "Up"});
  EXPECT_EQ(mode.state().item, 3);
  bool centred = false;
  WhileOpen([&] {
    ASSERT_FALSE(OpenDialogs(Windows()).empty());
    QWidget* box = frontend->WidgetOf(OpenDialogs(Windows()).back());
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    const QRect place = ServerPlace(box);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const int width = place.width() + 8;
    const int height = place.height() + 8 + 19;
    EXPECT_EQ(place.x(), (screen.width() - width) / 2 + 4);
    EXPECT_EQ(place.y(), (screen.height() - height) / 2 + 4 + 19);
    centred = true;
    Xdo({"key", "Escape"});
  });
  Xdo({"key", "Return"});
  EXPECT_TRUE(centred);
  EXPECT_FALSE(app->Exited());
}

}  // namespace
}  // namespace corvane::testing
