#include "ui/WindowModule.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/io/ProgramModule.h"

namespace corvane {
namespace {

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

bool DisplayNamed() {
  return Named("DISPLAY") || Named("WAYLAND_DISPLAY") || Named("QT_QPA_PLATFORM");
}

std::string NoWindowNotice(DisplayStatus status) {
  switch (status) {
    case DisplayStatus::Unreachable:
      return "corvane: the display cannot be reached; the console starts instead. Run corvane "
             "again where DISPLAY or WAYLAND_DISPLAY names a display you can use to get the "
             "window.\n";
    case DisplayStatus::ModuleMissing:
      return std::string("corvane: the window cannot be loaded; the console starts instead. ") +
             kWindowModuleFile + " is installed with the corvane program (make run builds both).\n";
    default:
      return "corvane: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the console "
             "starts instead. Run corvane on a desktop, or with DISPLAY set, to get the "
             "window.\n";
  }
}

std::unique_ptr<WindowModule> WindowModule::Load(std::string& error) {
  void* handle = LoadProgramModule(kWindowModuleFile, error);
  if (!handle) return nullptr;
  auto check = reinterpret_cast<CheckDisplayEntry>(::dlsym(handle, kCheckDisplayEntry));
  auto open = reinterpret_cast<OpenWindowEntry>(::dlsym(handle, kOpenWindowEntry));
  if (!check || !open) {
    error = std::string(kWindowModuleFile) + " lacks the window's entry points";
    return nullptr;
  }
  return std::unique_ptr<WindowModule>(new WindowModule(check, open));
}

DisplayStatus WindowModule::CheckDisplay() const {
  return static_cast<DisplayStatus>(check_());
}

std::unique_ptr<WindowSession> WindowModule::Open(int& argc, char** argv) const {
  return std::unique_ptr<WindowSession>(open_(&argc, argv));
}

}  // namespace corvane
