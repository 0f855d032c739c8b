#pragma once
// The corvane program: picks the front end, runs the Application on the
// machine and gives the exit code.

#include "app/ProgramOptions.h"

namespace corvane {

class MessageLoop;

// Runs the program on standard input and output, on the loop; the exit
// code.
int RunCorvane(const ProgramOptions& options, MessageLoop& loop);

}  // namespace corvane
