// The console at a terminal of its own (a pseudo-terminal in this process),
// with the readline editor linked in: what the program writes while a
// person edits a line goes above the line, and the line comes back as it
// was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "support/PollLoop.h"
#include "support/ScopedVariable.h"
#include "support/TempFolder.h"
#include "ui/FakeHost.h"
#include "ui/TestWindow.h"
#include "ui/console/ConsoleFrontend.h"
#include "ui/console/readline/TerminalLineEditor.h"

namespace corvane::testing {
namespace {

// Everything the terminal has shown so far, without waiting.
void Drain(int terminal, std::string& shown) {
  char chunk[4096];
  struct pollfd fd = {terminal, POLLIN, 0};
  while (poll(&fd, 1, 0) > 0) {
    ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got <= 0) return;
    shown.append(chunk, static_cast<std::size_t>(got));
  }
}

// The editor of the module, made here in place of the module's.
Result<std::unique_ptr<LineEditor>> LinkedEditor(int inputFd, int outputFd,
                                                 std::optional<std::filesystem::path> historyFile,
                                                 LineEditor::Completer completer) {
  return std::unique_ptr<LineEditor>(std::make_unique<TerminalLineEditor>(
      inputFd, outputFd, std::move(historyFile), std::move(completer)));
}

TEST(ConsoleAtTerminal, OutputWhileALineIsEditedGoesAboveIt) {
  TempFolder folder("corvane-terminal");
  folder.WriteFile("inputrc", "");
  ScopedVariable state("XDG_STATE_HOME", (folder.root() / "state").c_str());
  ScopedVariable inputrc("INPUTRC", (folder.root() / "inputrc").c_str());
  ScopedVariable term("TERM", "xterm");
  int terminal = -1;
  int program = -1;
  struct winsize size = {24, 80, 0, 0};
  ASSERT_EQ(openpty(&terminal, &program, nullptr, nullptr, &size), 0);

  FakeHost host;
  ConsoleFrontend console(program, program, nullptr);
  console.SetLineEditorOpener(LinkedEditor);
  TestWindow window(console);
  host.window = &window.main;
  PollLoop loop;
  std::string shown;
  // The person has typed half a line when the program writes (as a DDE
  // command would); then finishes it with Enter; then ends the input.
  loop.Post([&] { ASSERT_EQ(write(terminal, "+C:\\TE", 6), 6); });
  loop.SetTimer(1, 1, 50, [&] {
    Drain(terminal, shown);
    if (shown.find("+C:\\TE") == std::string::npos) return;
    loop.KillTimer(1, 1);
    window.main.Append("\r\nWritten meanwhile.");
    console.CommandFromOutside();
    loop.Post([&] { ASSERT_EQ(write(terminal, "MP\r\x04", 4), 4); });
  });
  console.Run(host, host, loop);
  Drain(terminal, shown);
  close(terminal);
  close(program);

  EXPECT_EQ(host.calls, (std::vector<std::string>{"command:+C:\\TEMP", "quit-without-question"}));
  // The line was taken off the terminal (back to its first column, erased:
  // xterm's "\r\x1b[K"), the text written there, and the prompt and the half
  // line shown again below it.
  std::size_t written = shown.find("Written meanwhile.");
  ASSERT_NE(written, std::string::npos) << shown;
  std::size_t typed = shown.rfind("PATH> +C:\\TE", written);
  ASSERT_NE(typed, std::string::npos) << shown;
  std::string between = shown.substr(typed, written - typed);
  EXPECT_NE(between.find("\r\x1b[K"), std::string::npos) << between;
  // The figures follow what was written, and the line comes back once.
  std::size_t figures = shown.find("EnvSize", written);
  std::size_t back = shown.find("\nPATH> +C:\\TE", written);
  EXPECT_LT(figures, back) << shown;
  EXPECT_EQ(shown.find("PATH> ", written), back + 1) << shown;
}

}  // namespace
}  // namespace corvane::testing
