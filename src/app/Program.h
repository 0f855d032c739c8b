#pragma once
// The corvane program: picks the front end, runs the Application on the
// machine and gives the exit code.

#include <string>

#include "app/ProgramOptions.h"

namespace corvane {

class MessageLoop;
class WindowSession;

// A standard stream that was closed would be taken by the next file the
// program opens (the message loop's own, the lock file, a socket) and read
// or written as input or output: it becomes /dev/null instead, so that a
// closed input reads as its end. Called first, before the loop is made.
void OpenClosedStandardStreams();

// Runs the program on the loop: in the window when one is given (and the
// options ask for no other front end), else on standard input and output;
// the exit code. consoleNotice (why the console starts in place of the
// window) goes to the error stream once this copy is the running one.
int RunCorvane(const ProgramOptions& options, MessageLoop& loop, WindowSession* window = nullptr,
               const std::string& consoleNotice = {});

}  // namespace corvane
