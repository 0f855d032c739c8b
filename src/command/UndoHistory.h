#pragma once
// The undo history: two parallel lists, newest first, of the command texts
// the interpreter applied and the commands that undo them, both bounded by
// the UndoLimit of the settings, read at every recording.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "command/HistoryList.h"

namespace corvane {

class EnvironmentBlock;
struct SettingsStore;

// The inverse of a recording made while the master block holds no PATH: the
// replace argument that empties the path, so that running it removes PATH
// again.
constexpr std::string_view kNoPathInverse = "=";

class UndoHistory {
 public:
  // The lists are kept in memory.
  UndoHistory(const EnvironmentBlock& master, const SettingsStore& settings);
  // The lists are kept in the given storage (the window front end's list
  // boxes 102 and 700); a null one is kept in memory.
  UndoHistory(const EnvironmentBlock& master, const SettingsStore& settings,
              std::unique_ptr<HistoryList> previousCommands,
              std::unique_ptr<HistoryList> undoCommands);

  // Records a command text with its inverse: inverseLetter '+' or '-' gives
  // the text with its first character replaced by the letter, 'R' the whole
  // current value of PATH in the master block. Nothing while Replaying.
  void RecordCommand(std::string_view text, char inverseLetter);

  void SetReplaying(bool on) { replaying_ = on; }
  bool Replaying() const { return replaying_; }

  // Entry access for the Undo dialog; none past the end.
  std::optional<std::string> PreviousCommand(int index) const;
  std::optional<std::string> UndoCommand(int index) const;

 private:
  std::string FormInverse(std::string_view text, char inverseLetter) const;

  const EnvironmentBlock& master_;
  const SettingsStore& settings_;
  std::unique_ptr<HistoryList> previousCommands_;
  std::unique_ptr<HistoryList> undoCommands_;
  bool replaying_ = false;
};

}  // namespace corvane
