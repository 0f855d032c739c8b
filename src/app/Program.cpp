#include "app/Program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "app/Application.h"
#include "app/ExitCodes.h"
#include "platform/io/SignalPipe.h"
#include "ui/batch/BatchFrontend.h"
#include "ui/console/ConsoleFrontend.h"
#include "ui/frontend/WindowModule.h"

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

// A second copy of the console or the window says on its error stream
// what became of its command line (batch says it in its result).
void ReportSecondCopy(const Application& app) {
  if (app.Forwarding() == ForwardState::None) return;
  Complain(SecondCopyNotice(app.Forwarding(), app.RunningCopyPid(), false));
}

int RunBatch(const ProgramOptions& options, MessageLoop& loop, SignalPipe& signals) {
  BatchFrontend batch(&signals);
  ApplicationOptions appOptions = ApplicationOptionsOf(options, loop);
  appOptions.forwardWithoutWords = false;
  Application app(batch, std::move(appOptions));
  Application::StartOutcome outcome = app.Start();
  ReportStartup(app, outcome, true);
  app.SetLaunchTimer(loop);
  batch.Run(app, app, loop, STDIN_FILENO, STDOUT_FILENO, &signals);
  return app.ExitCode();
}

int RunConsole(const ProgramOptions& options, MessageLoop& loop, SignalPipe& signals,
               const std::string& notice) {
  ConsoleFrontend console(STDIN_FILENO, STDOUT_FILENO, &signals);
  ApplicationOptions appOptions = ApplicationOptionsOf(options, loop);
  // Why the console starts in place of the window: said only by the copy
  // that runs, not by one that hands its command line on.
  appOptions.onRunningCopy = [&notice] {
    if (!notice.empty()) std::fputs(notice.c_str(), stderr);
  };
  Application app(console, std::move(appOptions));
  Application::StartOutcome outcome = app.Start();
  ReportStartup(app, outcome, false);
  ReportSecondCopy(app);
  app.SetLaunchTimer(loop);
  console.Run(app, app, loop);
  return app.ExitCode();
}

int RunWindow(const ProgramOptions& options, MessageLoop& loop, WindowSession& window,
              SignalPipe& signals) {
  Application app(window.screen(), ApplicationOptionsOf(options, loop));
  window.SetActions(app);
  Application::StartOutcome outcome = app.Start();
  ReportStartup(app, outcome, true);
  ReportSecondCopy(app);
  app.SetLaunchTimer(loop);
  window.Run(app, app, loop, &signals);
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

int RunCorvane(const ProgramOptions& options, MessageLoop& loop, WindowSession* window,
               const std::string& consoleNotice) {
  // Caught from before anything is changed, so that no signal can end the
  // program while the machine is switched to the master block.
  auto installed = SignalPipe::Install();
  if (!installed) {
    Complain(installed.error());
    return kExitStartupFailed;
  }
  SignalPipe& signals = **installed;
  signals.KeepHandlersToExit();
  try {
    if (options.frontend == FrontendKind::Batch) return RunBatch(options, loop, signals);
    if (window) return RunWindow(options, loop, *window, signals);
    return RunConsole(options, loop, signals, consoleNotice);
  } catch (const std::exception& error) {
    // The Application has put the machine back while unwinding.
    Complain(std::string("internal error: ") + error.what());
    return kExitInternalError;
  }
}

}  // namespace corvane
