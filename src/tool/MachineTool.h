#pragma once
// corvane-machine: makes machines and looks inside them. The program's main
// hands its arguments (without the program name) over to RunMachineTool.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/image/ImageGuard.h"

namespace corvane {

constexpr int kMachineToolOk = 0;
constexpr int kMachineToolFailed = 1;        // a bad machine, dump or file, or a failed locate
constexpr int kMachineToolUsage = 2;         // bad arguments
constexpr int kMachineToolInUse = 3;         // a run of Corvane holds the machine (reboot, remove)
constexpr int kMachineToolJournalWaits = 4;  // a run's recovery journal waits (remove)
constexpr int kMachineToolImageLost = kImageLostExitCode;  // the image shrunk under it

extern const std::string_view kMachineToolHelp;

int RunMachineTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace corvane
