#pragma once
// A guard over the mappings of image files. Another process may shrink a
// mapped file at any time; a touch of a page past its new end then raises
// SIGBUS. The guard's handler recognises such a fault inside a guarded
// mapping, writes a message naming the file to standard error and ends the
// program with kImageLostExitCode; any other SIGBUS goes to
// the handler that was there before. The run's recovery journal stays in
// place, so the next start on a mended image puts the machine back.

#include <cstddef>
#include <string>

namespace corvane {

// Exit status of a program whose image file was shrunk while it ran (an
// access past the file's new end): the program ends with a message naming
// the file instead of crashing. Each program's table of exit codes names it.
constexpr int kImageLostExitCode = 74;

void GuardMapping(void* data, std::size_t size, const std::string& file);
void UnguardMapping(void* data);

}  // namespace corvane
