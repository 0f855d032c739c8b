#pragma once
// The check that Windows is version 3.10 in 386 Enhanced mode.

#include <string_view>

#include "app/StartupResult.h"

namespace corvane {

class Alerts;
class Kernel;

constexpr std::string_view kWrongVersionText = "Windows Version 3.1 is required!";
constexpr std::string_view kWrongModeText = "Windows must be running in Enhanced mode!";
constexpr std::string_view kVersionCheckCaption = "Corvane v1.31";

// Done for 3.10 in Enhanced mode; otherwise, after the beep and the box
// without owner, the error with the box's text (any version other than
// 3.10 first, then a mode other than Enhanced).
StartupResult<MachineDone> CheckWindowsVersion(const Kernel& kernel, Alerts& alerts);

}  // namespace corvane
