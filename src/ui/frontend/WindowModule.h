#pragma once
// The window on screen is a module of its own (corvane-window.so, installed
// with the program: platform/io/ProgramFiles.h), loaded only by a run that
// shows the window: a batch or console run never loads Qt Widgets or the
// libraries they draw on. The module gives two functions, by the names
// below, and finds the rest of the program (the window layer it draws) in
// the program itself.

#include <memory>
#include <string>

#include "platform/Result.h"
#include "ui/frontend/FrontendScreen.h"

namespace corvane {

enum class DisplayStatus {
  None,           // no display is named
  Unreachable,    // one is named, but it cannot be opened
  ModuleMissing,  // the window's module cannot be loaded
  Usable,
};

// Whether DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM names a display.
bool DisplayNamed();

// What the console says when it starts in place of the window; the
// module loader's words, if any, come first.
std::string NoWindowNotice(DisplayStatus status, const std::string& loaderError = {});
// What `corvane --window` says when it ends because no window can be had.
std::string NoWindowError(DisplayStatus status, const std::string& loaderError = {});

// The window's application object and front end, for as long as it lives.
class MessageLoop;
class RunView;
class SignalPipe;
class UserActions;

class WindowSession {
 public:
  virtual ~WindowSession() = default;
  // The window's screen: the run's front end.
  virtual FrontendScreen& screen() = 0;
  // The window's input goes to actions from now on (the window is made
  // during the start-up, before Run).
  virtual void SetActions(UserActions& actions) = 0;
  // The message loop until the run has ended; signals end it as in the
  // other front ends.
  virtual void Run(UserActions& actions, const RunView& run, MessageLoop& loop,
                   SignalPipe* signals) = 0;
};

// The module's functions: whether the named display can be opened (a
// DisplayStatus), and a new session (argc and argv must outlive it).
using CheckDisplayEntry = int (*)();
using OpenWindowEntry = WindowSession* (*)(int* argc, char** argv);
constexpr const char* kCheckDisplayEntry = "CorvaneCheckDisplay";
constexpr const char* kOpenWindowEntry = "CorvaneOpenWindow";
constexpr const char* kWindowModuleFile = "corvane-window.so";

class WindowModule {
 public:
  // The running program's module, or the loader's reason when it cannot be
  // loaded. A loaded module stays for the rest of the process.
  static Result<std::unique_ptr<WindowModule>> Load();

  DisplayStatus CheckDisplay() const;
  std::unique_ptr<WindowSession> Open(int& argc, char** argv) const;

 private:
  WindowModule(CheckDisplayEntry check, OpenWindowEntry open) : check_(check), open_(open) {}

  CheckDisplayEntry check_;
  OpenWindowEntry open_;
};

}  // namespace corvane
