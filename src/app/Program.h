#pragma once
// The corvane program: picks the front end, runs the Application on the
// machine and gives the exit code.

#include "app/ProgramOptions.h"

namespace corvane {

// Runs the program on standard input and output; the exit code.
int RunCorvane(const ProgramOptions& options);

}  // namespace corvane
