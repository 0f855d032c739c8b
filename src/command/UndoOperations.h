#pragma once
// The three operations of the Undo dialog, apart from any window: Do Undo
// and Do Previous of one entry of the history, which record nothing of what
// they run, and Restore Original, which is recorded with the inverse that
// undoes it. A command line of an entry runs whole, however long it is; a
// value or a list edit is put back directly.

#include <string>

namespace corvane {

struct CommandInterpreter;
class EnvironmentBlock;
struct UndoAction;

// Runs one side of an entry: a command line through the interpreter; values
// and list edits straight into the master block (with the room check and
// the no-room warning), then the target is shown as a command line shows it.
void RunUndoAction(CommandInterpreter& interpreter, const UndoAction& action);

// The inverse of entry index (0 the newest), with Replaying set. Without
// such an entry an empty command line runs (it shows the path): false.
bool DoUndo(CommandInterpreter& interpreter, int index);
// The command of entry index again, with Replaying set; as DoUndo without it.
bool DoPrevious(CommandInterpreter& interpreter, int index);
// PATH as the snapshot holds it (removed when the snapshot has none), put
// back byte for byte and recorded with the value it replaces as inverse.
void RestoreOriginal(CommandInterpreter& interpreter, const EnvironmentBlock& snapshot);

}  // namespace corvane
