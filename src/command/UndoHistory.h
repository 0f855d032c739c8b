#pragma once
// The undo history: two parallel lists, newest first, of the command texts
// the interpreter applied and the commands that undo them, both bounded by
// the UndoLimit of the settings, read at every recording. Beside the texts
// each entry keeps what its two sides do (UndoAction), so that running an
// entry again never depends on how its text would be read.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "command/HistoryList.h"
#include "command/UndoAction.h"

namespace corvane {

class EnvironmentBlock;
struct SettingsStore;

struct UndoEntryActions {
  UndoAction command;
  UndoAction inverse;
};

class UndoHistory {
 public:
  // The lists are kept in memory.
  UndoHistory(const EnvironmentBlock& master, const SettingsStore& settings);
  // The lists are kept in the given storage (the window front end's list
  // boxes 102 and 700); a null one is kept in memory.
  UndoHistory(const EnvironmentBlock& master, const SettingsStore& settings,
              std::unique_ptr<HistoryList> previousCommands,
              std::unique_ptr<HistoryList> undoCommands);

  // Records a command text of a line on target with its inverse:
  // inverseLetter '+' or '-' gives the text with its first character
  // replaced by the letter (an insert before or after, "^+NEW,REF" and
  // "^^NEW,REF", gives "-NEW"; a replace "^-OLD,NEW" gives "^-NEW,OLD");
  // 'R' the current value of target in the master block, put back
  // directly. Nothing while Replaying.
  void RecordCommand(std::string_view text, char inverseLetter,
                     std::string_view target = kDefaultTarget);
  // Records an entry made by the caller; false (nothing recorded) while
  // Replaying.
  bool Record(UndoAction command, UndoAction inverse);
  // The newest entry's inverse becomes this one (what its command turned
  // out to change). Nothing when the history is empty.
  void ReplaceNewestInverse(UndoAction inverse);

  void SetReplaying(bool on) { replaying_ = on; }
  bool Replaying() const { return replaying_; }

  // Entry access for the Undo dialog; none past the end.
  std::optional<std::string> PreviousCommand(int index) const;
  std::optional<std::string> UndoCommand(int index) const;
  std::optional<UndoEntryActions> Entry(int index) const;

 private:
  UndoAction FormInverse(std::string_view text, char inverseLetter, std::string_view target) const;

  const EnvironmentBlock& master_;
  const SettingsStore& settings_;
  std::unique_ptr<HistoryList> previousCommands_;
  std::unique_ptr<HistoryList> undoCommands_;
  std::deque<UndoEntryActions> actions_;
  bool replaying_ = false;
};

// Sets Replaying for one scope and clears it afterwards.
class ReplayingScope {
 public:
  explicit ReplayingScope(UndoHistory& history) : history_(history) { history_.SetReplaying(true); }
  ~ReplayingScope() { history_.SetReplaying(false); }
  ReplayingScope(const ReplayingScope&) = delete;
  ReplayingScope& operator=(const ReplayingScope&) = delete;

 private:
  UndoHistory& history_;
};

}  // namespace corvane
