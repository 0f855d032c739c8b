#pragma once
// The line editor (ui/console/LineEditor.h) on GNU Readline, through its callback
// interface: the keys ReadKeys takes are handed to readline one by one.
// Readline's emacs keys and its history; Tab asks the completer.
//
// Readline's state belongs to the process: only one editor may live at a
// time. Readline catches no signal itself (the program's signal pipe sees
// them); it does take the window size changes of the terminal. A key
// sequence readline does not bind is swallowed whole by the bindings of
// its introducers (ESC [ and ESC O).

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console/LineEditor.h"

namespace corvane {

class TerminalLineEditor final : public LineEditor {
 public:
  // historyFile: where the history is read from and appended to; none keeps
  // it for this run only. Throws std::logic_error when an editor lives
  // already.
  TerminalLineEditor(int inputFd, int outputFd, std::optional<std::filesystem::path> historyFile,
                     Completer completer);
  ~TerminalLineEditor() override;

  void Begin(std::string_view prompt) override;
  void ReadKeys() override;
  void FeedKeys() override;
  bool HasKeys() const override { return !keys_.empty(); }
  std::optional<Accepted> TakeAccepted() override;
  void ClearLine() override;
  void Abandon() override;
  void Hide() override;
  void Show() override;
  bool editing() const override { return editing_; }
  void Remember(std::string_view line) override;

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

}  // namespace corvane
