#pragma once
// The program in its real window on a private X server (XvfbSession): the Qt
// window on the xcb platform, driven by real key presses, clicks and the
// host clipboard through xdotool and xclip. Each test skips with the reason
// when Xvfb or a tool is missing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AppMachine.h"
#include "app/Application.h"
#include "platform/qt/QtMessageLoop.h"
#include "support/XvfbSession.h"
#include "ui/main/MainWindow.h"
#include "ui/qt/QtWindowFrontend.h"

namespace corvane::testing {

// One X server and one QApplication on it for the test process.
inline XvfbSession& TestServer() {
  static XvfbSession session({"xdotool", "xclip"});
  return session;
}

inline QApplication& XvfbApplication() {
  static QApplication* application = [] {
    setenv("DISPLAY", TestServer().display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "xvfb_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *application;
}

class XvfbWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::optional<std::string> reason = TestServer().SkipReason()) GTEST_SKIP() << *reason;
    XvfbApplication();
    loop = std::make_unique<QtMessageLoop>();
    frontend = std::make_unique<QtWindowFrontend>();
  }
  void TearDown() override {
    app.reset();
    frontend.reset();
    loop.reset();
  }

  void Start() {
    app = std::make_unique<Application>(
        *frontend, ApplicationOptions{machine.folder(), {}, "corvane", loop.get()});
    frontend->SetActions(*app);
    ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
    frontend->Repaint();
    QWidget* top = frontend->WidgetOf(Main().hwnd());
    ASSERT_TRUE(top && QTest::qWaitForWindowExposed(top));
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    Settle();
  }

  // xdotool with these arguments, then the events it made handled.
  void Xdo(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    ASSERT_EQ(TestServer().Run(arguments, nullptr), 0) << arguments[1];
    Settle();
  }
  // The pointer onto the middle of a widget (or a point of it), and a click.
  void ClickOn(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    ASSERT_NE(widget, nullptr);
    const QPoint point = widget->mapToGlobal(at.x() < 0 ? widget->rect().center() : at);
    Xdo({"mousemove", "--sync", std::to_string(point.x()), std::to_string(point.y())});
    Xdo({"click", "1"});
  }
  // The host clipboard's text, read while this process serves it (it owns
  // the selection once the window has copied).
  std::string HostClipboard() {
    QProcess xclip;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(TestServer().display()));
    xclip.setProcessEnvironment(environment);
    xclip.start("xclip", {"-selection", "clipboard", "-o"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000));
    return xclip.readAllStandardOutput().toStdString();
  }
  // Lets the X server's events arrive and be handled.
  static void Settle() {
    QApplication::processEvents();
    QTest::qWait(150);
    QApplication::processEvents();
  }

  MainWindow& Main() { return *app->Window(); }
  WindowSystem& Windows() { return Main().windows(); }
  HWND Control(int id) { return Windows().FindDescendant(Main().hwnd(), id); }

  AppMachine machine;
  std::unique_ptr<QtMessageLoop> loop;
  std::unique_ptr<QtWindowFrontend> frontend;
  std::unique_ptr<Application> app;
};

}  // namespace corvane::testing
