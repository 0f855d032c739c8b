/*
 * Gets the on-screen window from a shared module loaded at run time, and words the messages for
 * when that fails. Load finds the module's two entry points and wraps them in a WindowModule,
 * through which CheckDisplay and Open then call into the module. The two message functions share
 * their helpers and differ in whether the run goes on in the console or ends.
 */
#include "ui/frontend/WindowModule.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/io/ProgramModule.h"

namespace corvane {
namespace {

// A variable set to the empty string counts as not set, so DISPLAY= names no display.
bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

bool DisplayNamed() {
  return Named("DISPLAY") || Named("WAYLAND_DISPLAY") || Named("QT_QPA_PLATFORM");
}

namespace {

// Why no window can be had, and what gets one.
std::string WhyNoWindow(DisplayStatus status) {
  switch (status) {
    case DisplayStatus::Unreachable:
      return "the display cannot be reached";
    case DisplayStatus::ModuleMissing:
      return "the window cannot be loaded";
    default:
      return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  }
}

std::string HowToGetTheWindow(DisplayStatus status) {
  if (status == DisplayStatus::ModuleMissing)
    return std::string(kWindowModuleFile) +
           " is installed with the corvane program (make run builds both).";
  if (status == DisplayStatus::Unreachable)
    return "Run corvane again where DISPLAY or WAYLAND_DISPLAY names a display you can use to "
           "get the window.";
  return "Run corvane on a desktop, or with DISPLAY set, to get the window.";
}

// Empty when the loader gave no reason, so that no bare "corvane: " line comes before the message.
std::string LoaderLine(const std::string& loaderError) {
  return loaderError.empty() ? std::string() : "corvane: " + loaderError + "\n";
}

}  // namespace

std::string NoWindowNotice(DisplayStatus status, const std::string& loaderError) {
  return LoaderLine(loaderError) + "corvane: " + WhyNoWindow(status) +
         "; the console starts instead. " + HowToGetTheWindow(status) + "\n";
}

std::string NoWindowError(DisplayStatus status, const std::string& loaderError) {
  return LoaderLine(loaderError) + "corvane: --window: " + WhyNoWindow(status) +
         ", so there is no window to open. " + HowToGetTheWindow(status) +
         " Plain corvane starts the console where no window can be had; --console asks for it.\n";
}

Result<std::unique_ptr<WindowModule>> WindowModule::Load() {
  const Result<void*> loaded = LoadProgramModule(kWindowModuleFile);
  if (!loaded) return loaded.failure();
  void* handle = loaded.value();
  auto check = reinterpret_cast<CheckDisplayEntry>(::dlsym(handle, kCheckDisplayEntry));
  auto open = reinterpret_cast<OpenWindowEntry>(::dlsym(handle, kOpenWindowEntry));
  // Both are needed: a module with only one is refused here, so an object made by Load never holds
  // a null entry point.
  if (!check || !open)
    return Error{std::string(kWindowModuleFile) + " lacks the window's entry points"};
  return std::unique_ptr<WindowModule>(new WindowModule(check, open));
}

DisplayStatus WindowModule::CheckDisplay() const {
  return static_cast<DisplayStatus>(check_());
}

std::unique_ptr<WindowSession> WindowModule::Open(int& argc, char** argv) const {
  // The module hands over a raw pointer; the caller owns the session from here, and it is deleted
  // through WindowSession's virtual destructor.
  return std::unique_ptr<WindowSession>(open_(&argc, argv));
}

}  // namespace corvane
