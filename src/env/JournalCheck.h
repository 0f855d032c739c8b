#pragma once
// A recovery journal is never trusted blindly: every field of its record is
// checked against the machine as it is now (the master block's MCB and
// size, WIN386's PSP, the top PDB named by THHOOK, the selectors and the
// words they hold) before anything is put back with it.

#include <optional>
#include <string>

#include "env/JournalFormat.h"
#include "platform/Result.h"

namespace corvane {

class Kernel;

// Done when the record fits the machine as it is now; else what does not.
Result<Done> CheckJournalFits(Kernel& kernel, const JournalRecord& record);

}  // namespace corvane
