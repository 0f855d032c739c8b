#pragma once
// A front end as the run sees it: the screen of the window layer (fonts,
// metrics, the speaker, the showing of modal dialogs) and the renderer of
// the main window, which it observes once attached; told of the window
// requests the interpreter made, which the main window has carried out, and
// of the moments of the run it shows.

#include <string>
#include <vector>

#include "platform/ports/WindowRequests.h"
#include "platform/text/CodePage.h"
#include "ui/window/Screen.h"

namespace corvane {

class MainWindow;

class FrontendScreen : public Screen {
 public:
  // The main window's object exists (its window is made later): the front
  // end may observe its window system from now on.
  virtual void Attach(MainWindow& /*main*/) {}
  // The main window's object goes.
  virtual void Detach() {}
  // The machine's code page ([Windows] CodePage=), told once the machine is
  // open and before the main window is made: a screen shows the window's
  // text in it. Batch and console keep their own byte rules.
  virtual void UseCodePage(CodePage /*page*/) {}
  // A window request, after the main window carried it out.
  virtual void WindowRequested(WindowRequest /*request*/) {}
  // Start-up has passed its checks and switched the machine: the main
  // window is made and is about to run the start-up command.
  virtual void StartupSucceeded() {}
  // A command that came from outside the window (a DDE execute) has run
  // while the front end waited for input.
  virtual void CommandFromOutside() {}
  // Another program changed the environment; notice is one line for each
  // writer ("PATH, TEMP changed by corvane-dos (pid 4711)"), without line ends.
  virtual void EnvironmentChangedElsewhere(const std::vector<std::string>& /*notice*/) {}
  // The front end's name in the change log: "window", "console", "batch".
  virtual std::string FrontendName() const { return "window"; }
  // Asked between the lines of a script: true stops the running command
  // line there (the user interrupted it, or a signal must be acted on).
  virtual bool InterruptRequested() { return false; }
};

}  // namespace corvane
