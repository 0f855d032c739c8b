#pragma once
// The machine's operations report failure as every other part does
// (platform/Result.h); these names stay for the code written before it.

#include "platform/Result.h"

namespace corvane {

using MachineError = Error;
template <typename T, typename E = Error>
using MachineResult = Result<T, E>;
using MachineDone = Done;

}  // namespace corvane
