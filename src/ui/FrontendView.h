#pragma once
// A front end as the application sees it: everything the engine needs
// (Frontend) plus the pieces of the main window that only the application
// drives: the variable list of SET mode and the mode label.

#include <string>
#include <vector>

#include "platform/ports/Frontend.h"
#include "ui/FrontendHost.h"

namespace corvane {

class FrontendView : public Frontend {
 public:
  // The variable list was refilled: every string of the master block, in
  // block order (the list sorts them itself).
  virtual void FillVariableList(const std::vector<std::string>& strings) = 0;
  // The mode label now reads the mode's name.
  virtual void ShowMode(Mode mode) = 0;
  // Start-up has passed its checks and switched the machine: the main
  // window is made and is about to run the start-up command.
  virtual void StartupSucceeded() {}
  // A command that came from outside the window (a DDE execute) has run
  // while the front end waited for input.
  virtual void CommandFromOutside() {}
  // Asked between the lines of a script: true stops the running command
  // line there (the user interrupted it, or a signal must be acted on).
  virtual bool InterruptRequested() { return false; }
};

}  // namespace corvane
