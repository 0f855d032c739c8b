// corvane: the path and environment manager on a simulated Windows 3.1 PC.
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "app/Program.h"
#include "app/ProgramOptions.h"
#include "platform/Version.h"
#include "platform/qt/QtMessageLoop.h"
#include "ui/WindowModule.h"

namespace {

// The window where a display can be used, checked before anything on the
// machine changes; none (after a word on why) where the console starts.
std::unique_ptr<corvane::WindowSession> OpenWindow(int& argc, char** argv) {
  corvane::DisplayStatus display = corvane::DisplayStatus::None;
  std::unique_ptr<corvane::WindowModule> module;
  if (corvane::DisplayNamed()) {
    std::string error;
    module = corvane::WindowModule::Load(error);
    if (!module) std::fprintf(stderr, "corvane: %s\n", error.c_str());
    display = module ? module->CheckDisplay() : corvane::DisplayStatus::ModuleMissing;
  }
  if (display != corvane::DisplayStatus::Usable) {
    std::fputs(corvane::NoWindowNotice(display).c_str(), stderr);
    return nullptr;
  }
  return module->Open(argc, argv);
}

}  // namespace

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
  // The window's application object, if any, is made before the loop, which
  // then runs on it.
  std::unique_ptr<corvane::WindowSession> window;
  if (options.frontend == corvane::FrontendKind::Automatic ||
      options.frontend == corvane::FrontendKind::Window)
    window = OpenWindow(argc, argv);
  corvane::QtMessageLoop loop;
  return corvane::RunCorvane(options, loop, window ? &window->frontend() : nullptr);
}
