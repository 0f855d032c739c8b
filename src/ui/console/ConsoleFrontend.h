#pragma once
// The console front end: the main window for people at a terminal, a
// screen of the window layer without pixels (as the batch front end: the
// system font 8 by 16, no window manager). A prompt shows the mode ("PATH> ",
// "SET> "); what the commands add to the output pane is printed as it grows,
// CR LF as the terminal's line end; the five status figures follow each
// command; in SET mode the variable list is printed whenever it was
// refilled; message boxes are framed text whose answer is typed in (while
// a box waits, the window layer runs the message loop on, nested, as the
// modal loop of a Windows message box: DDE transactions and timers are
// served); beeps
// ring the terminal bell. Lines beginning with ':' are the console's own
// commands (no command of the command language begins with ':'), those
// that reach the window's buttons, keys and list among them
// (ConsoleWindowCommands.h).
//
// Text is shown and read as UTF-8 of the characters U+0000..U+00FF, byte
// for byte; control characters are shown in caret form (^[) so that the
// environment's bytes can never drive the terminal. The one exception is
// the bell byte of the output pane's messages, which rings a terminal and
// is left out elsewhere.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/LineReader.h"
#include "ui/console/ConsoleCommands.h"
#include "ui/console/ConsoleDialogCommands.h"
#include "ui/console/ConsoleWindowCommands.h"
#include "ui/console/DosCompletion.h"
#include "ui/console/LineEditor.h"
#include "ui/frontend/FrontendScreen.h"
#include "ui/frontend/RunView.h"
#include "ui/frontend/UserActions.h"
#include "ui/window/WindowObserver.h"

namespace corvane {

class MessageLoop;
class SignalPipe;

constexpr std::string_view kConsoleBanner =
    "Corvane v1.31 console. Commands of the path language (PATH mode) or NAME=value\n"
    "(SET mode); :help lists the console's own commands.\n";
// What :help shows after the commands' own lines.
constexpr std::string_view kConsoleHelpTail =
    "  Any other line runs as typed into the command edit box, then Enter; exit\n"
    "  and quit are :quit, and at a terminal a line that would leave no PATH is\n"
    "  asked about first.\n"
    "  At a terminal: line editing, Up and Down for the history, Tab completes\n"
    "  DOS paths and console commands; Ctrl-C empties the line, or stops a\n"
    "  running script. End of input (Ctrl-D) quits without the question, and\n"
    "  the start-up environment is put back.\n";
constexpr std::string_view kConsoleUnknown = "Unknown console command (type :help): ";
constexpr std::string_view kConsoleNotText = "The line is not text of U+0000..U+00FF: ";
constexpr std::string_view kConsoleEscapeSequence =
    "The line holds an escape sequence (a key the console does not know); nothing was run.";
constexpr std::string_view kConsoleRefused = "Not run: ";
// After "exit" or "quit" typed as a line.
constexpr std::string_view kConsoleQuitTaken =
    " is taken as :quit, the console's way to quit (as a path command it would replace the "
    "PATH).";
// A line that would leave no PATH, declined.
constexpr std::string_view kConsoleNotRunAnswered = "Nothing was run.";
constexpr std::string_view kConsoleNoHelpFile =
    "(Help: :contents shows the help file here; :help lists the console's commands.)";

class ConsoleFrontend : public FrontendScreen, public WindowObserver {
 public:
  // Reads answers and lines from inputFd, writes to outputFd; signals may be
  // null.
  ConsoleFrontend(int inputFd, int outputFd, SignalPipe* signals);
  ~ConsoleFrontend() override;
  ConsoleFrontend(const ConsoleFrontend&) = delete;
  ConsoleFrontend& operator=(const ConsoleFrontend&) = delete;

  // Screen.
  DialogUnits SystemFontUnits() const override { return {8, 16}; }
  DialogUnits FontUnits(std::string_view, int) const override { return {6, 13}; }
  void Beep(unsigned type) override;
  // Message boxes: framed text and an answer typed while the window
  // layer's modal loop runs; other dialogs are cancelled (the console's
  // ':' commands reach what they do).
  void ShowModal(WindowSystem& windows, HWND dialog) override;
  void HideModal(WindowSystem& windows, HWND dialog) override;
  // A terminal shows texts, never the windows' pixels.
  bool KeepsPixels() const override { return false; }
  // FrontendScreen.
  void Attach(MainWindow& main) override;
  void Detach() override;
  void WindowRequested(WindowRequest request) override;
  // WindowObserver: the output pane as it grows, the variable list's refills.
  void Changed(HWND window, WindowChange change) override;
  void TextReplaced(HWND window, std::size_t from, std::size_t count,
                    std::string_view inserted) override;

  // The banner, once start-up has succeeded.
  void StartupSucceeded() override;
  // A Ctrl-C (SIGINT) that came while the command ran stops its script; any
  // other signal stops it too, and is acted on once the command is done.
  bool InterruptRequested() override;
  // What start-up showed is already on the terminal; then prompt and
  // command until the program has ended, the input ends or a signal ends it.
  // The lines and signals are sources on the loop, which runs meanwhile.
  // When input and output are a terminal, lines are edited with the line
  // editor (LineEditor.h); otherwise, or when the editor cannot be had
  // (after a word on standard error), they are read as they come.
  void Run(UserActions& host, RunView& run, MessageLoop& loop);
  // Where Run gets its editor: OpenTerminalLineEditor unless set.
  void SetLineEditorOpener(LineEditorOpener opener) { openEditor_ = opener; }
  // After a DDE execute: its figures, and the prompt again.
  void CommandFromOutside() override;
  void EnvironmentChangedElsewhere(const std::vector<std::string>& notice) override;
  std::string FrontendName() const override { return "console"; }

  // The console's own commands; more may be added before Run.
  ConsoleCommands& commands() { return commands_; }
  // What Tab offers for the line typed up to the cursor (UTF-8): the
  // console's commands for a ':' word, else DOS paths (DosCompletion.h).
  DosCompletion CompleteTyped(UserActions& host, std::string_view typed) const;

  // How a text shows on the terminal: CR LF (or a lone CR or LF) as "\n",
  // tabs kept, other control characters in caret form (80h to 9Fh as M-^@
  // .. M-^_), bytes from A0h as UTF-8.
  static std::string TerminalText(std::string_view bytes);
  // The framed text of a message box.
  static std::string FramedBox(std::string_view text, std::string_view caption);
  // The status line: the five fields by label.
  std::string StatusLine() const;
  // The variable list, as ":list" shows it.
  void ShowVariableList();

 private:
  void Prompt(const RunView& run);
  // One line, end or signal from the input; false once the console is done.
  bool TakeInput(UserActions& host, RunView& run, const LineReader::Result& next);
  void Appended(std::string_view text);
  void Cleared();
  // The next prompt, unless the program has ended or its output failed
  // (false).
  bool PromptAgain(UserActions& host, RunView& run);
  // The editor for the terminal; none after the notice on why.
  std::unique_ptr<LineEditor> OpenEditor(UserActions& host);
  void RunAtTerminal(UserActions& host, RunView& run, MessageLoop& loop, LineEditor& editor);
  void Write(std::string_view text);
  void EndLine();
  void ConsoleCommand(UserActions& host, RunView& run, std::string_view line);
  void ShowUndo(const RunView& run);
  void ShowEnvironment(const RunView& run);
  void ShowStatus();
  // A line typed at the prompt, in the current mode.
  void EnterLine(UserActions& host, RunView& run, std::string_view line);
  // A yes-or-no question typed at; no unless answered "y" or "yes".
  bool Confirm(std::string_view question);
  // The console's own questions wait on a modal run of the loop, as a box
  // does: the answer edited at the terminal, none when the input ended or
  // a signal came (Ctrl-C declines; any other signal is kept to be acted
  // on) ...
  std::optional<std::string> AnswerAtTerminal(std::string_view question);
  // ... or the next line, end or signal from piped input (a blocking read
  // without a loop).
  LineReader::Result AnswerFromInput(std::string_view question);
  // After a command: the variable list if SET mode refilled it.
  void ShowListIfRefilled();

  // Who takes the input: the prompt, or the innermost message box that
  // waits for its answer. A box holds the one before it while it waits and
  // releases it once answered.
  struct InputTaker {
    std::function<void()> hold;
    std::function<void()> release;
    // Without a line editor: shows again what waits, after a DDE command's
    // output.
    std::function<void()> showAgain;
  };
  class TakingInput;
  class BoxQuestion;

  // The run while Run runs.
  RunView* run_ = nullptr;
  MainWindow* main_ = nullptr;
  ConsoleWindowCommands windowCommands_;
  ConsoleDialogCommands dialogCommands_;
  bool listRefilled_ = false;
  int inputFd_;
  int outputFd_;
  // Standard output is a terminal: the transcript's bell byte rings it.
  bool outputIsTerminal_;
  SignalPipe* signals_;
  LineReader reader_;
  bool outputFailed_ = false;
  // A signal came while the terminal took nothing: nothing more is written.
  bool signalWhileWriting_ = false;
  // The terminal's cursor is at the start of a line.
  bool atLineStart_ = true;
  // Nothing has been shown of the pane since it was emptied: its opening
  // line break is not printed.
  bool paneFresh_ = true;
  // A CR was printed as a line end; an LF right after it belongs to it.
  bool afterCr_ = false;
  ConsoleCommands commands_;
  LineEditorOpener openEditor_ = OpenTerminalLineEditor;
  // While Run edits at a terminal.
  LineEditor* editor_ = nullptr;
  // While Run runs.
  MessageLoop* loop_ = nullptr;
  std::vector<InputTaker*> takers_;
  // The message boxes that wait for their answers, the innermost last.
  std::vector<std::unique_ptr<BoxQuestion>> questions_;
  // The edited line comes back once what was written meanwhile is out.
  bool showPosted_ = false;
  // Posted messages that outlive the console find it gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
