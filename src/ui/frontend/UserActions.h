#pragma once
// What a front end's input source drives: the actions a user (or a script)
// takes on the running program from outside the main window, which also
// work while the window is hidden, and the ends the host gives the program.
// What a user does inside the window goes to the window itself (Window(),
// UserInput). The application implements it; the batch, console and Qt
// front ends call it. What the run shows is read through RunView.

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class DialogCommands;
class DosFileSystem;
class MainWindow;

class UserActions {
 public:
  virtual ~UserActions() = default;

  // Text put into the command edit box, then Enter (main window command 1
  // in the current mode). Refused, with why, when the edit box cannot take
  // the text (longer than its 1023 characters).
  virtual std::optional<std::string> EnterCommand(std::string_view text) = 0;
  // A click on the Mode button.
  virtual void ClickMode() = 0;
  // The exit command: WM_CLOSE with Captive and the exit question.
  virtual void Exit() = 0;
  // Windows shuts down: WM_QUERYENDSESSION; unless refused (another program
  // objected), the session ends and the program with it, at once.
  virtual void EndSession(bool refused) = 0;
  // The program is told to end by its host (end of input, an interrupt): it
  // quits as the exit command does, without Captive and without the question.
  virtual void QuitWithoutQuestion() = 0;
  // A signal from the host ends the program: SIGTERM and SIGHUP as the end
  // of the Windows session, the others as QuitWithoutQuestion.
  void EndBySignal(int signalNumber);
  // One tick of the launch timer now (WM_TIMER), besides those of the timer.
  virtual void TimerTick() {}
  // After a piece of input has been handled, what the message loop does
  // before it waits again: the windows that were invalidated paint, and a
  // run whose window has closed ends.
  virtual void Settle() {}

  // Where the input inside the window goes: the main window while it exists
  // (none in tests of a front end alone), its dialogs, and the program's DOS
  // drives with their current directories (for the completion of paths;
  // none before start-up has made them).
  virtual MainWindow* Window() { return nullptr; }
  virtual DialogCommands* Dialogs() { return nullptr; }
  virtual DosFileSystem* DosFiles() { return nullptr; }
};

}  // namespace corvane
