#pragma once
// corvane-dos: a DOS session on the machine, for scripts and people. The
// program's main hands its arguments (without the program name) over to
// RunDosTool.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/image/ImageGuard.h"

namespace corvane {

constexpr int kDosToolOk = 0;
constexpr int kDosToolFailed = 1;    // WinExec failed, no room, not found, a bad machine
constexpr int kDosToolUsage = 2;     // bad arguments
constexpr int kDosToolNoAnswer = 3;  // winexec: no answer in time
constexpr int kDosToolImageLost = kImageLostExitCode;  // the image shrunk under it

extern const std::string_view kDosToolHelp;

int RunDosTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace corvane
