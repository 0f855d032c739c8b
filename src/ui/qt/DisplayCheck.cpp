#include "ui/qt/DisplayCheck.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>

namespace corvane {

DisplayStatus CheckDisplay() {
  if (!DisplayNamed()) return DisplayStatus::None;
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

}  // namespace corvane
