// corvane: the path and environment manager on a simulated Windows 3.1 PC.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "app/ExitCodes.h"
#include "app/Program.h"
#include "app/ProgramOptions.h"
#include "platform/Version.h"
#include "platform/qt/QtMessageLoop.h"
#include "ui/frontend/WindowModule.h"

namespace {

// The window where a display can be used, checked before anything on the
// machine changes; none where it cannot, with why in status and the
// loader's words in loaderError.
std::unique_ptr<corvane::WindowSession> OpenWindow(int& argc, char** argv,
                                                   corvane::DisplayStatus& status,
                                                   std::string& loaderError) {
  status = corvane::DisplayStatus::None;
  std::unique_ptr<corvane::WindowModule> module;
  if (corvane::DisplayNamed()) {
    auto loaded = corvane::WindowModule::Load();
    if (loaded) {
      module = std::move(loaded).value();
    } else {
      loaderError = loaded.error();
    }
    status = module ? module->CheckDisplay() : corvane::DisplayStatus::ModuleMissing;
  }
  if (status != corvane::DisplayStatus::Usable) return nullptr;
  return module->Open(argc, argv);
}

// A batch run has put the machine back, synced its image, removed its
// journal and given up its lock by the time RunCorvane returns; what is left
// (the message loop, the Qt application object, the libraries' own static
// objects) only frees memory the exit frees anyway, so the run ends here
// with its output flushed. Built with a sanitizer, the run ends as any
// program does, so that the leak check still looks at everything.
void EndBatchRun(int code) {
#if defined(__SANITIZE_ADDRESS__)
  return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
  return;
#endif
#endif
  std::fflush(nullptr);
  std::_Exit(code);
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
  std::string consoleNotice;
  if (options.frontend == corvane::FrontendKind::Automatic ||
      options.frontend == corvane::FrontendKind::Window) {
    corvane::DisplayStatus status = corvane::DisplayStatus::None;
    std::string loaderError;
    window = OpenWindow(argc, argv, status, loaderError);
    if (!window && options.frontend == corvane::FrontendKind::Window) {
      // Asked for by name: no console in its place.
      std::fputs(corvane::NoWindowError(status, loaderError).c_str(), stderr);
      return corvane::kExitUsage;
    }
    if (!window) consoleNotice = corvane::NoWindowNotice(status, loaderError);
  }
  corvane::QtMessageLoop loop;
  const int code = corvane::RunCorvane(options, loop, window.get(), consoleNotice);
  if (options.frontend == corvane::FrontendKind::Batch) EndBatchRun(code);
  return code;
}
