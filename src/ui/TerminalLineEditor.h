#pragma once
// Line editing at a terminal with GNU Readline, through its callback
// interface: the program keeps serving its message loop while a person sits
// at the prompt; each time the input is readable, ReadKeys takes what has
// come (without ever waiting: a Ctrl-C empties the terminal's input between
// the loop's poll and the read) and hands it to readline key by key.
// Readline's emacs keys, a history kept between runs, and completion of DOS
// paths (Tab) on the program's drives.
//
// Readline's state belongs to the process: only one editor may live at a
// time. Readline catches no signal itself (the program's signal pipe sees
// them); it does take the window size changes of the terminal. A key
// sequence readline does not bind (a function key, a cursor key with a
// modifier, the markers of a paste readline does not take) is swallowed
// whole instead of leaving its characters in the line.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/DosCompletion.h"

namespace corvane {

// The history is kept to this many lines.
constexpr int kHistoryLines = 1000;

class TerminalLineEditor {
 public:
  // The candidates for the line up to the cursor.
  using Completer = std::function<DosCompletion(std::string_view lineToCursor)>;

  // What the person did with the line.
  struct Accepted {
    bool end = false;  // Ctrl-D on an empty line, or the end of the input
    std::string line;  // as typed (UTF-8), without its line end
  };

  // historyFile: where the history is read from and appended to; none keeps
  // it for this run only. Throws std::logic_error when an editor lives
  // already.
  TerminalLineEditor(int inputFd, int outputFd, std::optional<std::filesystem::path> historyFile,
                     Completer completer);
  ~TerminalLineEditor();
  TerminalLineEditor(const TerminalLineEditor&) = delete;
  TerminalLineEditor& operator=(const TerminalLineEditor&) = delete;

  // Shows the prompt and takes a line; the terminal is readline's until the
  // line is accepted.
  void Begin(std::string_view prompt);
  // The input is readable: what has come is taken, and readline edits with
  // it until the line is accepted (what follows waits for the next line).
  void ReadKeys();
  // Hands readline the keys taken before and not used yet.
  void FeedKeys();
  bool HasKeys() const { return !keys_.empty(); }
  // The line once it is accepted (Enter, Ctrl-D, the end); the terminal is
  // then the program's again.
  std::optional<Accepted> TakeAccepted();
  // Ctrl-C: the line typed so far is dropped and the prompt shown afresh.
  void ClearLine();
  // The line is given up: the terminal is the program's again, its cursor
  // on a new line.
  void Abandon();
  // Readline's display is taken off the terminal while the program writes
  // (Hide), and put back with the line as it was (Show).
  void Hide();
  void Show();
  bool editing() const { return editing_; }

  // A line that was entered goes into the history, and into its file.
  void Remember(std::string_view line);

 private:
  static void OnLine(char* line);
  static int NextKey(std::FILE* stream);
  static int KeysWaiting();
  static char** OnComplete(const char* text, int start, int end);
  static char* NextCandidate(const char* text, int state);
  static void ShowCandidates(char** matches, int count, int longest);

  void LoadHistory();
  // Reads what the input holds without waiting; false at its end.
  bool TakeInput();
  // Shows "^C" behind the line and moves to a new line.
  void ShowInterrupt();

  int inputFd_;
  int outputFd_;
  std::optional<std::filesystem::path> historyFile_;
  Completer completer_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::string prompt_;
  bool editing_ = false;
  bool hidden_ = false;
  std::optional<Accepted> accepted_;
  // Keys read and not yet given to readline; the input has ended.
  std::string keys_;
  bool inputEnded_ = false;
  // LC_CTYPE before the editor set its own.
  std::string savedLocale_;
  // The candidates of the completion that runs.
  std::vector<std::string> candidates_;
  std::size_t nextCandidate_ = 0;
};

// The history file: $XDG_STATE_HOME/corvane/history, or
// ~/.local/state/corvane/history when XDG_STATE_HOME is unset, empty or not
// absolute; none without either.
std::optional<std::filesystem::path> ConsoleHistoryFile();

}  // namespace corvane
