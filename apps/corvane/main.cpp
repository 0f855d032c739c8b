// corvane: the path and environment manager on a simulated Windows 3.1 PC.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "app/Program.h"
#include "app/ProgramOptions.h"
#include "platform/Version.h"
#include "platform/qt/QtMessageLoop.h"
#include "ui/qt/DisplayCheck.h"
#include "ui/qt/QtWindowFrontend.h"

int main(int argc, char** argv) {
  corvane::ParsedOptions parsed = corvane::ParseProgramOptions(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  if (!parsed.options) {
    std::fprintf(stderr, "corvane: %s\nTry 'corvane --help'.\n", parsed.error.c_str());
    return corvane::kExitUsage;
  }
  if (parsed.options->version) {
    std::printf("corvane %s\n", std::string(corvane::kProgramVersion).c_str());
    return corvane::kExitNormal;
  }
  if (parsed.options->help) {
    std::fputs(corvane::ProgramHelp("corvane").c_str(), stdout);
    return corvane::kExitNormal;
  }
  corvane::OpenClosedStandardStreams();
  corvane::ProgramOptions& options = *parsed.options;
  // The window where a display can be used; checked before anything on the
  // machine changes.
  bool window = false;
  if (options.frontend == corvane::FrontendKind::Automatic ||
      options.frontend == corvane::FrontendKind::Window) {
    corvane::DisplayStatus display = corvane::CheckDisplay();
    window = display == corvane::DisplayStatus::Usable;
    if (!window) std::fputs(corvane::NoWindowNotice(display).c_str(), stderr);
  }
  // One Qt application object per process, made before the loop: the
  // window's, or the loop's own.
  std::unique_ptr<QApplication> application;
  std::unique_ptr<corvane::QtWindowFrontend> frontend;
  if (window) {
    application = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle("Fusion");
    frontend = std::make_unique<corvane::QtWindowFrontend>();
  }
  corvane::QtMessageLoop loop;
  return corvane::RunCorvane(options, loop, frontend.get());
}
