#pragma once
// A recovery journal is never trusted blindly: every field of its record is
// checked against the machine as it is now (the master block's MCB and
// size, WIN386's PSP, the top PDB named by THHOOK, the selectors and the
// words they hold) before anything is put back with it.

#include <optional>
#include <string>

#include "env/JournalFormat.h"

namespace corvane {

class Kernel;

// What in the record does not fit the machine as it is now, or none.
std::optional<std::string> JournalMismatch(Kernel& kernel, const JournalRecord& record);

}  // namespace corvane
