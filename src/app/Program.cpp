#include "app/Program.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "app/Application.h"
#include "ui/BatchFrontend.h"
#include "ui/ConsoleFrontend.h"
#include "ui/SignalPipe.h"

namespace corvane {
namespace {

void Complain(const std::string& text) {
  std::fprintf(stderr, "corvane: %s\n", text.c_str());
}

ApplicationOptions ApplicationOptionsOf(const ProgramOptions& options) {
  return {options.machineFolder, options.commandLine, options.programPath};
}

// What the program says on its error stream when start-up ended it.
void ReportStartup(const Application& app, Application::StartOutcome outcome, bool batch) {
  if (outcome == Application::StartOutcome::AlreadyRunning) {
    Complain("another copy of Corvane is running on the machine " + app.machineFolder().string() +
             "; this one ends without touching it (forwarding its command line to the "
             "running copy is not available in this build)");
  } else if (outcome == Application::StartOutcome::Failed && batch) {
    // The console has shown the box; a script reads this line.
    Complain(app.StartupError());
  }
}

int RunBatch(const ProgramOptions& options, MessageLoop& loop, SignalPipe& signals) {
  BatchFrontend batch;
  Application app(batch, ApplicationOptionsOf(options));
  Application::StartOutcome outcome = app.Start();
  ReportStartup(app, outcome, true);
  app.SetLaunchTimer(loop);
  batch.Run(app, loop, STDIN_FILENO, STDOUT_FILENO, &signals);
  return app.ExitCode();
}

int RunConsole(const ProgramOptions& options, MessageLoop& loop, SignalPipe& signals) {
  ConsoleFrontend console(STDIN_FILENO, STDOUT_FILENO, &signals);
  Application app(console, ApplicationOptionsOf(options));
  Application::StartOutcome outcome = app.Start();
  ReportStartup(app, outcome, false);
  app.SetLaunchTimer(loop);
  console.Run(app, loop);
  return app.ExitCode();
}

}  // namespace

int RunCorvane(const ProgramOptions& options, MessageLoop& loop) {
  // Caught from before anything is changed, so that no signal can end the
  // program while the machine is switched to the master block.
  SignalPipe signals;
  try {
    return options.frontend == FrontendKind::Batch ? RunBatch(options, loop, signals)
                                                   : RunConsole(options, loop, signals);
  } catch (const std::exception& error) {
    // The Application has put the machine back while unwinding.
    Complain(std::string("internal error: ") + error.what());
    return kExitInternalError;
  }
}

}  // namespace corvane
