#include "command/UndoOperations.h"

#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "command/CommandInterpreter.h"
#include "command/UndoAction.h"
#include "command/UndoHistory.h"
#include "env/EnvironmentBlock.h"
#include "env/NoRoom.h"
#include "path/PathEngine.h"
#include "platform/ports/EnginePorts.h"
#include "settings/SettingsStore.h"

namespace corvane {
namespace {

std::optional<std::string> ValueIn(const EnvironmentBlock& block, std::string_view variable) {
  std::string name(variable);
  std::optional<std::string_view> value = block.ValueOf(name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

// The value given, or the variable removed when there is none; false when
// the block kept the variable as it was (no room, bad syntax).
bool PutValue(EnvContext& env, const VariableValue& variable) {
  if (!variable.value) {
    std::string name = variable.name;
    env.master.RemoveVariable(name);
    return true;
  }
  std::string text = variable.name + "=" + *variable.value;
  switch (env.master.SetVariable(text)) {
    case ENV_NO_ROOM:
      ReportNoRoom(env.frontend);
      return false;
    case ENV_BAD_SYNTAX:
      env.frontend.AppendError(kBadSyntaxMessage);
      return false;
    default:
      return true;
  }
}

// The pieces of a value between its semicolons, empty ones included, so
// that joining them gives the value back byte for byte.
std::vector<std::string> Pieces(const std::optional<std::string>& value) {
  std::vector<std::string> pieces;
  if (!value || value->empty()) return pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = value->find(';', start);
    pieces.push_back(value->substr(start, end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

std::optional<std::string> Joined(const std::vector<std::string>& pieces) {
  if (pieces.empty()) return std::nullopt;  // an empty list removes the variable
  std::string value;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) value.push_back(';');
    value.append(pieces[i]);
  }
  return value;
}

void ShowTarget(PathEngine& engine, const std::string& target) {
  engine.state.targetName = target;
  engine.state.checkInvalid = engine.env.settings.InvalidOn() ? 1 : 0;
  engine.state.checkRedundant = engine.env.settings.RedundantOn() ? 1 : 0;
  ShowVariable(engine);
}

// The messages the commands of a hunk's text (UndoAction.cpp) give when
// they do what the hunk does, at place at of list.
void ReportHunk(PathEngine& engine, const std::vector<std::string>& list, std::size_t at,
                const ListHunk& hunk) {
  if (hunk.current.size() == 1 && hunk.previous.size() == 1) {
    ReportReplaced(engine, hunk.current.front(), hunk.previous.front());
    return;
  }
  for (const std::string& text : hunk.current) ReportRemovedFromPath(engine, text);
  if (hunk.previous.empty()) return;
  if (!hunk.anchor) {
    for (const std::string& text : hunk.previous) ReportAdded(engine, text, true);
    return;
  }
  // Behind the last directory an insertion goes in as an add does, and
  // says so too.
  const bool atTheEnd = at + hunk.current.size() == list.size();
  const std::string* after = &*hunk.anchor;
  for (const std::string& text : hunk.previous) {
    if (atTheEnd) ReportAdded(engine, text, false);
    ReportInsertedAfter(engine, text, *after);
    after = &text;
  }
}

// A list edit put back where it was recorded, with the messages of its
// text; false (nothing done) when a hunk no longer stands where it did.
bool PutListEditBack(PathEngine& engine, const UndoAction& action) {
  EnvContext& env = engine.env;
  std::vector<std::string> pieces = Pieces(ValueIn(env.master, action.target));
  if (!HunksFit(pieces, action.hunks)) return false;
  env.frontend.Clear();
  for (const ListHunk& hunk : action.hunks) {
    const std::size_t at = *AnchoredPlace(pieces, hunk);
    ReportHunk(engine, pieces, at, hunk);
    PutHunkBack(pieces, at, hunk);
  }
  if (!action.hunks.empty()) PutValue(env, {action.target, Joined(pieces)});
  return true;
}

bool RunEntrySide(CommandInterpreter& interpreter, int index, bool inverse) {
  std::optional<UndoEntryActions> entry = interpreter.history.Entry(index);
  ReplayingScope replaying(interpreter.history);
  if (!entry) {
    RunUndoAction(interpreter, CommandLineAction("", kDefaultTarget));
    return false;
  }
  RunUndoAction(interpreter, inverse ? entry->inverse : entry->command);
  return true;
}

}  // namespace

void RunUndoAction(CommandInterpreter& interpreter, const UndoAction& action) {
  PathEngine& engine = interpreter.engine;
  EnvContext& env = engine.env;
  auto runText = [&] {
    std::string commandBuffer = action.text;
    interpreter.TokenizeCommand(commandBuffer);
  };
  if (action.kind == UndoAction::Kind::CommandLine) return runText();
  try {
    if (action.kind == UndoAction::Kind::Values) {
      env.frontend.Clear();
      for (const VariableValue& variable : action.values) {
        // What the replace argument of the text says once it is done.
        if (PutValue(env, variable) && variable.value) env.frontend.Append(kPathReplacedMessage);
      }
    } else if (!PutListEditBack(engine, action)) {
      // The path has changed since: the text runs as a command line, with
      // its own messages (a directory no longer there is not found).
      return runText();
    }
    ShowTarget(engine, action.target);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(env.frontend);
  }
}

bool DoUndo(CommandInterpreter& interpreter, int index) {
  return RunEntrySide(interpreter, index, true);
}

bool DoPrevious(CommandInterpreter& interpreter, int index) {
  return RunEntrySide(interpreter, index, false);
}

void RestoreOriginal(CommandInterpreter& interpreter, const EnvironmentBlock& snapshot) {
  const std::string path(kDefaultTarget);
  UndoAction original = ValuesAction({{path, ValueIn(snapshot, path)}});
  interpreter.history.Record(original,
                             ValuesAction({{path, ValueIn(interpreter.engine.env.master, path)}}));
  RunUndoAction(interpreter, original);
}

}  // namespace corvane
