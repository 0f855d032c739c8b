#include "app/Program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "app/Application.h"
#include "platform/io/SignalPipe.h"
#include "ui/WindowFrontend.h"
#include "ui/batch/BatchFrontend.h"
#include "ui/console/ConsoleFrontend.h"

namespace corvane {
namespace {

void Complain(const std::string& text) {
  std::fprintf(stderr, "corvane: %s\n", text.c_str());
}

ApplicationOptions ApplicationOptionsOf(const ProgramOptions& options, MessageLoop& loop) {
  ApplicationOptions result;
  result.machineFolder = options.machineFolder;
  result.commandWords = options.commandWords;
  result.loop = &loop;
  return result;
}

// What the program says on its error stream when start-up ended it.
void ReportStartup(const Application& app, Application::StartOutcome outcome, bool batch) {
  if (!app.ddeError().empty()) Complain(app.ddeError());
  if (!app.helpFileMissing().empty()) Complain("note: " + app.helpFileMissing());
  // The console has shown the box; a script reads this line.
  if (outcome != Application::StartOutcome::Running && batch && !app.StartupError().empty())
    Complain(app.StartupError());
}

int RunBatch(const ProgramOptions& options, MessageLoop& loop, SignalPipe& signals) {
  BatchFrontend batch;
  Application app(batch, ApplicationOptionsOf(options, loop));
  Application::StartOutcome outcome = app.Start();
  ReportStartup(app, outcome, true);
  app.SetLaunchTimer(loop);
  batch.Run(app, loop, STDIN_FILENO, STDOUT_FILENO, &signals);
  return app.ExitCode();
}

int RunConsole(const ProgramOptions& options, MessageLoop& loop, SignalPipe& signals) {
  ConsoleFrontend console(STDIN_FILENO, STDOUT_FILENO, &signals);
  Application app(console, ApplicationOptionsOf(options, loop));
  Application::StartOutcome outcome = app.Start();
  ReportStartup(app, outcome, false);
  app.SetLaunchTimer(loop);
  console.Run(app, loop);
  return app.ExitCode();
}

int RunWindow(const ProgramOptions& options, MessageLoop& loop, WindowFrontend& window,
              SignalPipe& signals) {
  Application app(window, ApplicationOptionsOf(options, loop));
  window.SetHost(app);
  Application::StartOutcome outcome = app.Start();
  ReportStartup(app, outcome, true);
  app.SetLaunchTimer(loop);
  window.Run(app, loop, &signals);
  return app.ExitCode();
}

}  // namespace

void OpenClosedStandardStreams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) >= 0) continue;
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

int RunCorvane(const ProgramOptions& options, MessageLoop& loop, WindowFrontend* window) {
  // Caught from before anything is changed, so that no signal can end the
  // program while the machine is switched to the master block.
  SignalPipe signals;
  try {
    if (options.frontend == FrontendKind::Batch) return RunBatch(options, loop, signals);
    if (window) return RunWindow(options, loop, *window, signals);
    return RunConsole(options, loop, signals);
  } catch (const std::exception& error) {
    // The Application has put the machine back while unwinding.
    Complain(std::string("internal error: ") + error.what());
    return kExitInternalError;
  }
}

}  // namespace corvane
