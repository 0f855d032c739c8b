#pragma once
// Tasks that programs started on the machine become: a task database and a
// PDB in Windows' global heap, the TDB at the end of the task list. The
// PDB's parent is Windows' top PDB and its environment what Windows gives a
// new task: the block the top PDB names at that moment (the master block
// while Corvane runs). Removing a task unlinks it, frees both selectors and
// gives their memory back to the heap.
//
// The global heap keeps no list of its own: its used parts are the ranges of
// the machine's own selectors (owner 0) inside the heap area, and a new
// segment goes into the first gap that fits, else behind the last one. The
// caller holds the memory lock for every call here.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine/folder/MachineBuilder.h"
#include "platform/machine/folder/MachineResult.h"
#include "platform/machine/image/MachineImage.h"

namespace corvane {

// Task handles and PDBs are taken from this descriptor index on, so that
// every handle is 32 or more, as Windows' instance handles are.
constexpr uint32_t kFirstTaskIndex = 4;

// A zero-filled segment of size bytes in the global heap and a machine
// selector for it (limit size - 1), from descriptor index firstIndex on;
// none when the heap or the table is full.
std::optional<uint16_t> AllocHeapSegment(MachineImage& image, uint32_t size,
                                         uint32_t firstIndex = 1);
// Frees a heap segment's selector; its bytes are zeroed.
void FreeHeapSegment(MachineImage& image, uint16_t selector);

// A new task for the module name (cut to 8 characters), last in the list.
MachineResult<TaskLayout> AddTask(MachineImage& image, std::string_view moduleName);
// Unlinks the task and frees it; false when it is not in the task list.
bool RemoveTask(MachineImage& image, uint16_t tdb);
// Whether a TDB is in the task list.
bool HasTask(const MachineImage& image, uint16_t tdb);

}  // namespace corvane
