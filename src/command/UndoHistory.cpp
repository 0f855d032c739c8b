#include "command/UndoHistory.h"

#include "command/MemoryHistoryList.h"
#include "env/EnvironmentBlock.h"
#include "settings/SettingsStore.h"

namespace corvane {

namespace {

constexpr std::string_view kPathPrefix = "PATH=";

// Deletes the entry at index limit until the deletion fails, so that at most
// limit entries remain.
void Trim(HistoryList& list, int limit) {
  while (list.Delete(limit)) {
  }
}

}  // namespace

UndoHistory::UndoHistory(const EnvironmentBlock& master, const SettingsStore& settings)
    : UndoHistory(master, settings, std::make_unique<MemoryHistoryList>(),
                  std::make_unique<MemoryHistoryList>()) {}

UndoHistory::UndoHistory(const EnvironmentBlock& master, const SettingsStore& settings,
                         std::unique_ptr<HistoryList> previousCommands,
                         std::unique_ptr<HistoryList> undoCommands)
    : master_(master),
      settings_(settings),
      previousCommands_(previousCommands ? std::move(previousCommands)
                                         : std::make_unique<MemoryHistoryList>()),
      undoCommands_(undoCommands ? std::move(undoCommands)
                                 : std::make_unique<MemoryHistoryList>()) {}

std::string UndoHistory::FormInverse(std::string_view text, char inverseLetter) const {
  if (inverseLetter == 'R') {
    // The string at the position FindPathString gives is either PATH's own
    // or the closing empty string; only the first has a value to take.
    std::string_view found = master_.StringAt(master_.FindPathString());
    if (!found.starts_with(kPathPrefix)) return std::string(kNoPathInverse);
    return std::string(found.substr(kPathPrefix.size()));
  }
  // The whole text is kept, however long: an inverse that was cut would undo
  // something else.
  std::string inverse(text);
  if (!inverse.empty()) inverse[0] = inverseLetter;
  return inverse;
}

void UndoHistory::RecordCommand(std::string_view text, char inverseLetter) {
  if (replaying_) return;
  // A pair goes in whole or not at all: a command without its inverse would
  // pair every older command with the inverse of its neighbour. So the
  // inverse is formed first, and an exhausted heap while it is inserted
  // takes the command out again.
  const std::string inverse = FormInverse(text, inverseLetter);
  previousCommands_->InsertTop(text);
  try {
    undoCommands_->InsertTop(inverse);
  } catch (...) {
    previousCommands_->Delete(0);
    throw;
  }
  const int limit = settings_.undoLimit;
  Trim(*undoCommands_, limit);
  Trim(*previousCommands_, limit);
}

std::optional<std::string> UndoHistory::PreviousCommand(int index) const {
  return previousCommands_->Read(index);
}

std::optional<std::string> UndoHistory::UndoCommand(int index) const {
  return undoCommands_->Read(index);
}

}  // namespace corvane
