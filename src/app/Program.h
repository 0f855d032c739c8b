#pragma once
// The corvane program: picks the front end, runs the Application on the
// machine and gives the exit code.

#include "app/ProgramOptions.h"

namespace corvane {

class MessageLoop;
class WindowFrontend;

// Runs the program on the loop: in the window when one is given (and the
// options ask for no other front end), else on standard input and output;
// the exit code.
int RunCorvane(const ProgramOptions& options, MessageLoop& loop, WindowFrontend* window = nullptr);

}  // namespace corvane
