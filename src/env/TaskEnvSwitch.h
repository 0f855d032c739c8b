#pragma once
// Makes WIN386, Windows and every task use the master block, and puts them
// back: the environment word (2Ch) of WIN386's PSP (a paragraph), of Windows'
// top PDB and of every task's PDB (selectors). Keeps no state of its own:
// switching off gives every task Windows' own environment.

#include <cstdint>
#include <string_view>

#include "env/MasterEnvLocator.h"

namespace corvane {

class Alerts;
class Kernel;

constexpr std::string_view kTaskChainErrorText = "Task Chain Error.";
constexpr std::string_view kTaskChainErrorCaption = "Corvane 1.31";

// WIN386 := masterSegment, top PDB := masterSelector, every task := masterSelector.
// Does nothing when no master block was found.
void SwitchEnvironmentOn(Kernel& kernel, Alerts& alerts, const MasterEnvLocation& location);
// WIN386 := win386SavedEnv, top PDB and every task := windowsEnvSelector.
// Does nothing when no master block was found.
void SwitchEnvironmentOff(Kernel& kernel, Alerts& alerts, const MasterEnvLocation& location);
// Writes value into word 2Ch of the PDB of every task in the task list, in
// list order. A TDB without its "TD" signature, one that cannot be read, a
// PDB that cannot be written or a list that comes back to a task it has
// visited shows the task chain error once and stops there.
void SetTaskEnvironments(Kernel& kernel, Alerts& alerts, uint16_t value);

}  // namespace corvane
