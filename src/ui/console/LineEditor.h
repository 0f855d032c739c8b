#pragma once
// Line editing at a terminal: the program keeps serving its message loop
// while a person sits at the prompt; each time the input is readable,
// ReadKeys takes what has come (without ever waiting: a Ctrl-C empties the
// terminal's input between the loop's poll and the read) and edits the line
// with it. Emacs keys, a history kept between runs, and completion of DOS
// paths (Tab) on the program's drives.
//
// Only one editor may live at a time. The editor catches no signal itself
// (the program's signal pipe sees them); it does take the window size
// changes of the terminal. A key sequence the editor does not bind (a
// function key, a cursor key with a modifier, the markers of a paste it
// does not take) is swallowed whole instead of leaving its characters in
// the line.
//
// The editor, on GNU Readline, is a module of its own (corvane-line-editor.so,
// installed with the program: platform/io/ProgramFiles.h), loaded only by a
// console that edits at a terminal: a batch run, or a console reading a
// pipe, never loads readline.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"
#include "ui/console/DosCompletion.h"

namespace corvane {

// The history is kept to this many lines.
constexpr int kHistoryLines = 1000;

class LineEditor {
 public:
  // The candidates for the line up to the cursor.
  using Completer = std::function<DosCompletion(std::string_view lineToCursor)>;

  // What the person did with the line.
  struct Accepted {
    bool end = false;  // Ctrl-D on an empty line, or the end of the input
    std::string line;  // as typed (UTF-8), without its line end
  };

  LineEditor() = default;
  virtual ~LineEditor() = default;
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Shows the prompt and takes a line; the terminal is the editor's until
  // the line is accepted.
  virtual void Begin(std::string_view prompt) = 0;
  // The input is readable: what has come is taken, and the line is edited
  // with it until it is accepted (what follows waits for the next line).
  virtual void ReadKeys() = 0;
  // Edits with the keys taken before and not used yet.
  virtual void FeedKeys() = 0;
  virtual bool HasKeys() const = 0;
  // The line once it is accepted (Enter, Ctrl-D, the end); the terminal is
  // then the program's again.
  virtual std::optional<Accepted> TakeAccepted() = 0;
  // Ctrl-C: the line typed so far is dropped and the prompt shown afresh.
  virtual void ClearLine() = 0;
  // The line is given up: the terminal is the program's again, its cursor
  // on a new line.
  virtual void Abandon() = 0;
  // The editor's display is taken off the terminal while the program writes
  // (Hide), and put back with the line as it was (Show).
  virtual void Hide() = 0;
  virtual void Show() = 0;
  virtual bool editing() const = 0;

  // A line that was entered goes into the history, and into its file.
  virtual void Remember(std::string_view line) = 0;
};

// The history file: $XDG_STATE_HOME/corvane/history, or
// ~/.local/state/corvane/history when XDG_STATE_HOME is unset, empty or not
// absolute; none without either.
std::optional<std::filesystem::path> ConsoleHistoryFile();

// The module's function: a new editor on the terminal's input and output
// (historyFile: where the history is read from and appended to; none keeps
// it for this run only), or none when it cannot be made (one lives
// already, the terminal's streams cannot be had).
using OpenLineEditorEntry = LineEditor* (*)(int inputFd, int outputFd,
                                            std::optional<std::filesystem::path> historyFile,
                                            LineEditor::Completer completer);
constexpr const char* kOpenLineEditorEntry = "CorvaneOpenLineEditor";
constexpr const char* kLineEditorModuleFile = "corvane-line-editor.so";

// An editor from the running program's module, which is loaded
// on the first call and stays for the rest of the process; the reason when
// the module cannot be loaded or its editor made.
Result<std::unique_ptr<LineEditor>> OpenTerminalLineEditor(
    int inputFd, int outputFd, std::optional<std::filesystem::path> historyFile,
    LineEditor::Completer completer);
// How the console gets its editor: OpenTerminalLineEditor, or in tests an
// editor linked in.
using LineEditorOpener = Result<std::unique_ptr<LineEditor>> (*)(
    int inputFd, int outputFd, std::optional<std::filesystem::path> historyFile,
    LineEditor::Completer completer);

// What the console says when it reads lines as they come at a terminal,
// for want of its editor.
std::string NoLineEditorNotice(std::string_view reason);

}  // namespace corvane
