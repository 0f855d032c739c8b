#include "ui/qt/DisplayCheck.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdlib>

namespace corvane {
namespace {

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

DisplayStatus CheckDisplay() {
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY") && !Named("QT_QPA_PLATFORM"))
    return DisplayStatus::None;
  pid_t child = fork();
  if (child < 0) return DisplayStatus::Unreachable;
  if (child == 0) {
    // Qt says why it cannot connect on its error stream; the parent says
    // what it does instead.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    static int argc = 1;
    static char name[] = "corvane";
    static char* argv[] = {name, nullptr};
    QGuiApplication probe(argc, argv);
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? DisplayStatus::Usable
                                                       : DisplayStatus::Unreachable;
}

std::string NoWindowNotice(DisplayStatus status) {
  if (status == DisplayStatus::Unreachable)
    return "corvane: the display cannot be reached; the console starts instead. Run corvane "
           "again where DISPLAY or WAYLAND_DISPLAY names a display you can use to get the "
           "window.\n";
  return "corvane: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the console starts "
         "instead. Run corvane on a desktop, or with DISPLAY set, to get the window.\n";
}

}  // namespace corvane
