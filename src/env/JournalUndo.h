#pragma once
// The undo step of the recovery journal: what a quit of the dead run would
// have done, from its record.

#include "env/JournalFormat.h"

namespace corvane {

class Alerts;
class Kernel;

// Switches off with the record's values (WIN386's word, the top PDB, every
// task) and copies the snapshot back into the master block. The record
// must have passed CheckJournalFits. False when a selector for the writes
// cannot be had; nothing is written then.
bool UndoJournal(Kernel& kernel, Alerts& alerts, const JournalRecord& record);

}  // namespace corvane
