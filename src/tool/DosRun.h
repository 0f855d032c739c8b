#pragma once
// corvane-dos run: a DOS program run in a DOSBox session on the machine, as a
// DOS session started now would run it (DosBoxSession.h), with exit codes as
// env(1) and timeout(1) have them.

#include <iosfwd>
#include <string>
#include <vector>

namespace corvane {

class DosSession;

constexpr int kRunCannotRun =
    125;  // no DOSBox, it did not start, the session failed, bad arguments
constexpr int kRunTimedOut = 126;
constexpr int kRunNotFound = 127;

// args: what follows "run".
int RunDosProgram(DosSession& session, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err);

}  // namespace corvane
