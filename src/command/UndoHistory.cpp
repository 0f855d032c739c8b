#include "command/UndoHistory.h"

#include "command/MemoryHistoryList.h"
#include "env/EnvironmentBlock.h"
#include "settings/SettingsStore.h"

namespace corvane {

namespace {

// Deletes the entry at index limit until the deletion fails, so that at most
// limit entries remain.
void Trim(HistoryList& list, int limit) {
  while (list.Delete(limit)) {
  }
}

// The inverse of the insert forms that name two directories: the new one
// comes out again; a replace puts the old one back in the new one's place.
std::optional<std::string> TwoTextInverse(std::string_view text) {
  if (text.size() < 2 || text[0] != '^') return std::nullopt;
  const char form = text[1];
  if (form != '+' && form != '^' && form != '-') return std::nullopt;
  std::string_view rest = text.substr(2);
  const std::size_t start = rest.find_first_not_of(',');
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t comma = rest.find(',', start);
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view first = rest.substr(start, comma - start);
  const std::string_view second = rest.substr(comma + 1);
  if (form == '-') return "^-" + std::string(second) + "," + std::string(first);
  return "-" + std::string(first);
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

UndoAction UndoHistory::FormInverse(std::string_view text, char inverseLetter,
                                    std::string_view target) const {
  if (inverseLetter == 'R') {
    std::string name(target);
    std::optional<std::string_view> value = master_.ValueOf(name);
    return ValuesAction(
        {{std::string(target), value ? std::optional<std::string>(*value) : std::nullopt}});
  }
  // The whole text is kept, however long: an inverse that was cut would undo
  // something else.
  if (inverseLetter == '-') {
    if (std::optional<std::string> inverse = TwoTextInverse(text))
      return CommandLineAction(*inverse, target);
  }
  std::string inverse(text);
  if (!inverse.empty()) inverse[0] = inverseLetter;
  return CommandLineAction(inverse, target);
}

void UndoHistory::RecordCommand(std::string_view text, char inverseLetter,
                                std::string_view target) {
  if (replaying_) return;
  Record(CommandLineAction(text, target), FormInverse(text, inverseLetter, target));
}

bool UndoHistory::Record(UndoAction command, UndoAction inverse) {
  if (replaying_) return false;
  // A pair goes in whole or not at all: a command without its inverse would
  // pair every older command with the inverse of its neighbour. So an
  // exhausted heap while the pair is inserted takes out what went in.
  previousCommands_->InsertTop(command.text);
  try {
    undoCommands_->InsertTop(inverse.text);
    try {
      actions_.push_front({std::move(command), std::move(inverse)});
    } catch (...) {
      undoCommands_->Delete(0);
      throw;
    }
  } catch (...) {
    previousCommands_->Delete(0);
    throw;
  }
  const int limit = settings_.undoLimit;
  Trim(*undoCommands_, limit);
  Trim(*previousCommands_, limit);
  if (limit >= 0 && actions_.size() > static_cast<std::size_t>(limit))
    actions_.resize(static_cast<std::size_t>(limit));
  return true;
}

void UndoHistory::ReplaceNewestInverse(UndoAction inverse) {
  if (actions_.empty()) return;
  undoCommands_->InsertTop(inverse.text);
  undoCommands_->Delete(1);
  actions_.front().inverse = std::move(inverse);
}

std::optional<std::string> UndoHistory::PreviousCommand(int index) const {
  return previousCommands_->Read(index);
}

std::optional<std::string> UndoHistory::UndoCommand(int index) const {
  return undoCommands_->Read(index);
}

std::optional<UndoEntryActions> UndoHistory::Entry(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= actions_.size()) return std::nullopt;
  return actions_[static_cast<std::size_t>(index)];
}

}  // namespace corvane
