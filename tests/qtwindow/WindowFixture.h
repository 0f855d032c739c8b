#pragma once
// The program in its real window on Qt's offscreen platform: a test machine,
// the Application with the Qt front end, and the widgets of the model's
// windows to type into and click on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "app/AppMachine.h"
#include "app/Application.h"
#include "platform/qt/QtMessageLoop.h"
#include "ui/main/MainWindow.h"
#include "ui/qt/QtWindowFrontend.h"

namespace corvane::testing {

// The one QApplication of the test process, on the offscreen platform.
inline QApplication& TestApplication() {
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "qtwindow_tests";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    QApplication::setStyle("Fusion");
    return made;
  }();
  return *application;
}

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    loop = std::make_unique<QtMessageLoop>();
    frontend = std::make_unique<QtWindowFrontend>();
  }
  void TearDown() override {
    app.reset();
    frontend.reset();
    loop.reset();
  }

  // Starts the program with the command line.
  void Start(std::vector<std::string> words = {}) {
    app = std::make_unique<Application>(
        *frontend, ApplicationOptions{machine.folder(), std::move(words), "corvane", loop.get()});
    frontend->SetActions(*app);
    ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
    frontend->Repaint();
    // The window manager activates the shown window when it comes to it;
    // the tests begin once it has, so that no activation arrives midway.
    if (QWidget* top = MainWidget(); top && top->isVisible()) {
      top->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    }
    QApplication::processEvents();
  }

  MainWindow& Main() { return *app->Window(); }
  WindowSystem& Windows() { return Main().windows(); }
  HWND Control(int id) { return Windows().FindDescendant(Main().hwnd(), id); }
  QWidget* Widget(int id) { return frontend->WidgetOf(Control(id)); }
  QWidget* MainWidget() { return frontend->WidgetOf(Main().hwnd()); }
  std::string PaneText() { return Main().PaneText(); }
  // The main window's client area as it shows, repainted.
  DialogUnits SystemFontUnits() { return frontend->SystemFontUnits(); }
  QImage Picture() {
    frontend->Repaint();
    QApplication::processEvents();
    return frontend->Grab(Main().hwnd());
  }

  AppMachine machine;
  std::unique_ptr<QtMessageLoop> loop;
  std::unique_ptr<QtWindowFrontend> frontend;
  std::unique_ptr<Application> app;
};

}  // namespace corvane::testing
