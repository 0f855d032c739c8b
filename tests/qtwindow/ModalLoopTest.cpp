// The window layer's modal loop in the real window: while a dialog or a box
// waits for the user, the loop (on Qt's event loop, which serves the widgets
// too) serves DDE and the launch timer.
#include <signal.h>

#include <QTimer>
#include <atomic>
#include <optional>
#include <thread>

#include "app/DosSessionProcess.h"
#include "platform/io/SignalPipe.h"
#include "qtwindow/WindowFixture.h"
#include "support/DdeClient.h"
#include "ui/window/Dialog.h"

namespace corvane::testing {
namespace {

using ModalLoopTest = WindowFixture;

TEST_F(ModalLoopTest, DdeAndLaunchRequestsAreServedWhileADialogOrABoxWaits) {
  machine.WriteSetting("WXPriority", "1");  // the launch timer polls every 100 ms
  Start();
  app->SetLaunchTimer(*loop);  // as the program does after start-up
  struct Case {
    int menu;
    std::string_view templateName;
  };
  const Case cases[] = {
      {CMD_SETTINGS, "OptionsDlg"},
      {CMD_OPEN, "CommonOpen"},
      {CMD_EXIT, "#MessageBox"},  // the exit question
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateName);
    std::string opened;
    std::optional<std::string> answer;
    DosRun launch;
    std::atomic<bool> served{false};
    std::thread clients;
    QTimer poll;
    poll.setInterval(10);
    // Once the dialog shows, two other programs ask the running one; when
    // both are answered, Cancel closes the dialog.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!served) return;
      poll.stop();
      HWND dialog = OpenDialogs(Windows()).back();
      QTest::mouseClick(frontend->WidgetOf(Windows().GetDlgItem(dialog, IDCANCEL)), Qt::LeftButton);
    });
    QTimer::singleShot(0, [&] {
      std::vector<HWND> dialogs = OpenDialogs(Windows());
      if (dialogs.empty()) return;
      opened = DialogOf(Windows(), dialogs.back())->templateName();
      clients = std::thread([&] {
        DdeClient client(machine.folder());
        if (HCONV conversation = client.Connect("Corvane", "SET"))
          answer = client.Request(conversation, "PATH");
        launch = RunDosTool(machine.root(),
                            {"--machine", machine.folder().string(), "winexec", "NOSUCH.EXE"});
        served = true;
      });
      poll.start();
    });
    frontend->Input([&](UserInput& input) { return input.ChooseMenu(Main().hwnd(), c.menu); });
    if (clients.joinable()) clients.join();
    EXPECT_EQ(opened, c.templateName);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->rfind("PATH=C:\\", 0), 0u) << *answer;
    // WinExec answers 2 (file not found) through _WINEXRT.
    EXPECT_EQ(launch.code, 1) << launch.err;
    EXPECT_EQ(launch.out, "2\n");
    EXPECT_TRUE(OpenDialogs(Windows()).empty());
    EXPECT_FALSE(app->Exited());
  }
}

// A signal while a dialog waits ends the program as at any other time: the
// window's run serves the signal pipe on the dialog's loop, whose quit ends
// the dialog and the run around it.
TEST_F(ModalLoopTest, ASignalWhileADialogWaitsEndsTheRun) {
  auto installed = SignalPipe::Install();
  ASSERT_TRUE(installed) << installed.error();
  SignalPipe& signals = **installed;
  Start();
  bool dialogShown = false;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      dialogShown = !OpenDialogs(Windows()).empty();
      raise(SIGTERM);
    });
    frontend->Input(
        [&](UserInput& input) { return input.ChooseMenu(Main().hwnd(), CMD_SETTINGS); });
  });
  frontend->Run(*app, *app, *loop, &signals);
  EXPECT_TRUE(dialogShown);
  EXPECT_TRUE(app->Exited());
  EXPECT_TRUE(OpenDialogs(app->windows()).empty());
  machine.ExpectSwitchedOff();
}

}  // namespace
}  // namespace corvane::testing
