#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "command/CommandBuffer.h"
#include "platform/io/SignalPipe.h"
#include "support/PollLoop.h"
#include "ui/FakeHost.h"
#include "ui/StalledOutput.h"
#include "ui/TestWindow.h"
#include "ui/console/ConsoleFrontend.h"

namespace corvane {
namespace {

using testing::FakeHost;
using testing::TestWindow;

TEST(ConsoleText, ShowsLineEndsAndKeepsControlBytesOffTheTerminal) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"\r\nPATH=C:\\DOS\r\n", "\nPATH=C:\\DOS\n"},
      {"a\rb\nc", "a\nb\nc"},
      {"a\tb", "a\tb"},
      {"\x1b[2J", "^[[2J"},  // an escape sequence is shown, not obeyed
      {"\x07\x7f", "^G^?"},
      {"\x9b"
       "1m",
       "M-^[1m"},  // C1 control
      {"\xe9\xa0", "\xc3\xa9\xc2\xa0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConsoleFrontend::TerminalText(c.bytes), c.shown) << c.shown;
}

TEST(ConsoleText, FramesABox) {
  EXPECT_EQ(ConsoleFrontend::FramedBox("Quit Corvane?\r\nSecond line", "Corvane 1.31"),
            "+- Corvane 1.31 -+\n"
            "| Quit Corvane?  |\n"
            "| Second line    |\n"
            "+----------------+\n");
  // Long lines are wrapped at blanks, and every line of the frame is as wide.
  std::string box =
      ConsoleFrontend::FramedBox(std::string(50, 'a') + " " + std::string(50, 'b'), "C");
  std::size_t width = box.find('\n');
  for (std::size_t start = 0; start < box.size(); start = box.find('\n', start) + 1)
    EXPECT_EQ(box.find('\n', start) - start, width);
  EXPECT_NE(box.find("| " + std::string(50, 'b')), std::string::npos);
}

// A console over pipes; what it wrote is read back after the run.
class ConsoleRun {
 public:
  ConsoleRun() {
    EXPECT_EQ(pipe(in_), 0);
    EXPECT_EQ(pipe(out_), 0);
    console = std::make_unique<ConsoleFrontend>(in_[0], out_[1], nullptr);
    reader_ = std::thread([this] {
      char chunk[4096];
      ssize_t got;
      while ((got = read(out_[0], chunk, sizeof chunk)) > 0) output_.append(chunk, got);
    });
  }
  ~ConsoleRun() {
    if (reader_.joinable()) Output();
    close(in_[0]);
    close(out_[0]);
  }
  void Type(const std::string& text) {
    EXPECT_EQ(write(in_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void EndInput() { close(in_[1]); }
  // The main window on this console.
  MainWindow& Window() {
    if (!window_) window_ = std::make_unique<TestWindow>(*console);
    return window_->main;
  }
  const std::string& Output() {
    if (reader_.joinable()) {
      window_.reset();
      console.reset();
      close(out_[1]);
      reader_.join();
    }
    return output_;
  }

  std::unique_ptr<ConsoleFrontend> console;

 private:
  std::unique_ptr<TestWindow> window_;
  int in_[2];
  int out_[2];
  std::thread reader_;
  std::string output_;
};

TEST(ConsoleRunTest, PromptsCommandsAndStatusFigures) {
  ConsoleRun run;
  FakeHost host;
  ConsoleFrontend& console = *run.console;
  MainWindow& main = run.Window();
  host.window = &main;
  host.onCommand = [&](std::string_view text) {
    main.Clear();
    main.Append("\r\nPATH=");
    main.Append(text);
    main.SetStatusField(ID_ENVSIZE, 1024);
    main.SetStatusField(ID_ENVFREE, 20);
    main.MessageBeep(Beep::Standard);
  };
  host.environment = {"PATH=C:\\DOS"};
  run.Type("C:\\\xc3\xa9\n:env\n:mode\n:bogus\n");
  run.EndInput();
  testing::PollLoop loop;
  console.Run(host, host, loop);
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"command:C:\\\xe9", "mode", "quit-without-question"}));
  const std::string& out = run.Output();
  EXPECT_EQ(
      out,
      "EnvSize EnvSize  EnvFree EnvFree  PathSize PathSize  MaxPath MAxPath  NumDirs Numdirs\n"
      "PATH> PATH=C:\\\xc3\xa9\a\n"
      "EnvSize 1024  EnvFree 20  PathSize PathSize  MaxPath MAxPath  NumDirs Numdirs"
      "  (low space)\n"
      "PATH>   PATH=C:\\DOS\n"
      "PATH> SET> " +
          std::string(kConsoleUnknown) +
          ":bogus\n"
          "SET> \n");
}

TEST(ConsoleRunTest, TheExitQuestionIsAnsweredByTyping) {
  ConsoleRun run;
  FakeHost host;
  ConsoleFrontend& console = *run.console;
  MainWindow& main = run.Window();
  std::vector<int> answers;
  host.onExit = [&] {
    answers.push_back(main.MessageBox(false, "Quit?", "Corvane 1.31", MB_OKCANCEL));
    if (answers.back() == IDOK) host.exited = true;
  };
  run.Type(":quit\nwhat\nc\n:QUIT\nok\n/NEVER\n");
  testing::PollLoop loop;
  console.Run(host, host, loop);
  EXPECT_EQ(answers, (std::vector<int>{IDCANCEL, IDOK}));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"exit", "exit"}));
  std::string out = run.Output();
  EXPECT_NE(out.find("+- Corvane 1.31 -+\n| Quit?          |\n+----------------+\n"),
            std::string::npos)
      << out;
}

TEST(ConsoleRunTest, ASignalEndsTheSessionWhileTheTerminalTakesNothing) {
  auto installed = SignalPipe::Install();
  ASSERT_TRUE(installed) << installed.error();
  SignalPipe& signals = **installed;
  testing::StalledOutput output;
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  FakeHost host;
  ConsoleFrontend console(in[0], output.writeEnd(), &signals);
  raise(SIGTERM);
  testing::PollLoop loop;
  console.Run(host, host, loop);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"endsession"}));
  close(in[0]);
  close(in[1]);
}

TEST(ConsoleRunTest, LinesThatCannotBeTypedIntoTheEditBoxNeverRun) {
  struct Case {
    std::string name;
    std::string line;
    std::string_view message;  // empty: the line runs
  };
  const std::string room(kCommandRoom, 'x');
  const std::string tooLong = "Not run: " + std::string(kLineTooLongText);
  const Case cases[] = {
      {"an arrow key's sequence", "\x1b[A", kConsoleEscapeSequence},
      {"a function key inside a line", "+C:\\A\x1b[15~", kConsoleEscapeSequence},
      {"CSI as one character",
       "\xc2\x9b"
       "1m",
       kConsoleEscapeSequence},
      {"an escape before a console command", "\x1bO:quit", kConsoleEscapeSequence},
      {"one past the command buffer", room + "x", tooLong},
      {"the whole command buffer", room, ""},
      {"past the buffer behind a zero byte", std::string("+C:\\A\0", 7) + room, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun run;
    FakeHost host;
    run.Type(c.line + "\n");
    run.EndInput();
    testing::PollLoop loop;
    run.console->Run(host, host, loop);
    const std::string& out = run.Output();
    if (c.message.empty()) {
      ASSERT_EQ(host.calls.size(), 2u);
      EXPECT_EQ(host.calls[0], "command:" + c.line);
    } else {
      EXPECT_EQ(host.calls, std::vector<std::string>{"quit-without-question"});
      EXPECT_NE(out.find("PATH> " + std::string(c.message) + "\n"), std::string::npos) << out;
    }
  }
}

// The interpreter asks between the lines of a script; here the command asks
// once, as a script of one line would.
TEST(ConsoleRunTest, ASignalWhileACommandRunsStopsItsScript) {
  struct Case {
    int signalNumber;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      // The interrupt is spent on the script: the console goes on.
      {SIGINT, {"command:/SCR=S.TXT", "command:+C:\\B", "quit-without-question"}},
      // Any other signal is acted on as soon as the command is done.
      {SIGTERM, {"command:/SCR=S.TXT", "endsession"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signalNumber);
    auto installed = SignalPipe::Install();
    ASSERT_TRUE(installed) << installed.error();
    SignalPipe& signals = **installed;
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    int sink = open("/dev/null", O_WRONLY);
    FakeHost host;
    ConsoleFrontend console(in[0], sink, &signals);
    std::vector<bool> asked;
    host.onCommand = [&](std::string_view) {
      asked.push_back(console.InterruptRequested());
      if (asked.size() == 1) {
        raise(c.signalNumber);
        asked.push_back(console.InterruptRequested());
      }
    };
    std::string typed = "/SCR=S.TXT\n+C:\\B\n";
    ASSERT_EQ(write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(in[1]);
    testing::PollLoop loop;
    console.Run(host, host, loop);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(asked.size(), c.calls.size());
    EXPECT_EQ(asked[0], false);
    EXPECT_EQ(asked[1], true);
    close(in[0]);
    close(sink);
  }
}

TEST(ConsoleRunTest, TheBannerComesWhenStartUpHasSucceeded) {
  ConsoleRun run;
  run.Window().Append("\r\nC:\\A inserted in path.");
  run.console->StartupSucceeded();
  EXPECT_EQ(run.Output(), "C:\\A inserted in path.\n" + std::string(kConsoleBanner));
}

TEST(ConsoleRunTest, ConsoleCommandsAreNamedWithoutRegardToCaseAndTakeNoArguments) {
  ConsoleRun run;
  FakeHost host;
  run.Type(":MODE\n:Mode  \n \t:mode\n:mode now\n:help\n");
  run.EndInput();
  testing::PollLoop loop;
  run.console->Run(host, host, loop);
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"mode", "mode", "mode", "quit-without-question"}));
  const std::string& out = run.Output();
  EXPECT_NE(out.find(std::string(kConsoleUnknown) + ":mode now\n"), std::string::npos) << out;
  // :help lists the table's commands in the order they were added.
  EXPECT_NE(out.find("  :mode   click the Mode button (PATH <-> SET); Alt+M\n"
                     "  :undo   list the undo history, newest first\n"
                     "  :env    list the strings of the master environment\n"
                     "  :changes the changes since start-up, who made them, and the difference\n"
                     "  :which  NAME: the file DOS runs for NAME, and the files it shadows\n"
                     "  :shadows the programs found in more than one PATH directory\n"
                     "  :quit   the exit command (with the exit question)\n"
                     "  :help   this list\n" +
                     std::string(kConsoleWindowHelp) + std::string(kConsoleDialogHelp) +
                     std::string(kConsoleHelpTail)),
            std::string::npos)
      << out;
}

TEST(ConsoleRunTest, TabOffersTheConsolesCommandsForAColonWord) {
  ConsoleRun run;
  FakeHost host;
  run.console->commands().Add(":keys", "press a key",
                              [](UserActions&, RunView&, std::string_view) {});
  using Names = std::vector<std::string>;
  EXPECT_EQ(run.console->CompleteTyped(host, ":").candidates,
            (Names{":mode", ":undo", ":env", ":changes", ":which", ":shadows", ":quit", ":help",
                   ":keys"}));
  EXPECT_EQ(run.console->CompleteTyped(host, ":K").candidates, Names{":keys"});
  // Paths need the program's drives, which this host has not.
  EXPECT_TRUE(run.console->CompleteTyped(host, "+C:\\").candidates.empty());
}

TEST(ConsoleRunTest, TheSetModeListIsInTheListBoxOrder) {
  ConsoleRun run;
  MainWindow& main = run.Window();
  for (const char* line :
       {"windir=C:\\WINDOWS", "PATH=C:\\DOS", "_WINEXEC=X", "COMSPEC=C:\\COMMAND.COM"})
    main.windows().SendMessage(main.variableList(), LB_ADDSTRING, 0, TextParam(line));
  run.console->ShowVariableList();
  EXPECT_EQ(run.Output(),
            "  _WINEXEC=X\n  COMSPEC=C:\\COMMAND.COM\n  PATH=C:\\DOS\n  windir=C:\\WINDOWS\n");
}

}  // namespace
}  // namespace corvane
