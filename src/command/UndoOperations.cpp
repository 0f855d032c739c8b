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
#include "platform/ports/Frontend.h"
#include "settings/SettingsStore.h"

namespace corvane {
namespace {

std::optional<std::string> ValueIn(const EnvironmentBlock& block, std::string_view variable) {
  std::string name(variable);
  std::optional<std::string_view> value = block.ValueOf(name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

// The value given, or the variable removed when there is none.
void PutValue(EnvContext& env, const VariableValue& variable) {
  if (!variable.value) {
    std::string name = variable.name;
    env.master.RemoveVariable(name);
    return;
  }
  std::string text = variable.name + "=" + *variable.value;
  switch (env.master.SetVariable(text)) {
    case ENV_NO_ROOM:
      ReportNoRoom(env.frontend);
      break;
    case ENV_BAD_SYNTAX:
      env.frontend.AppendError(kBadSyntaxMessage);
      break;
    default:
      break;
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
  if (action.kind == UndoAction::Kind::CommandLine) {
    std::string commandBuffer = action.text;
    interpreter.TokenizeCommand(commandBuffer);
    return;
  }
  try {
    env.frontend.Clear();
    if (action.kind == UndoAction::Kind::Values) {
      for (const VariableValue& variable : action.values) PutValue(env, variable);
    } else {
      std::vector<std::string> pieces = Pieces(ValueIn(env.master, action.target));
      if (ApplyHunks(pieces, action.hunks)) PutValue(env, {action.target, Joined(pieces)});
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
