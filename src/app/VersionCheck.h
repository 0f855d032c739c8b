#pragma once
// The check that Windows is version 3.10 in 386 Enhanced mode.

#include <cstdint>
#include <string_view>

namespace corvane {

class Frontend;
class Kernel;

constexpr std::string_view kWrongVersionText = "Windows Version 3.1 is required!";
constexpr std::string_view kWrongModeText = "Windows must be running in Enhanced mode!";
constexpr std::string_view kVersionCheckCaption = "Corvane v1.31";

constexpr uint16_t kVersionOk = 0;
constexpr uint16_t kVersionWrongMode = 1;
constexpr uint16_t kVersionWrong = 2;

// 0 for 3.10 in Enhanced mode; 1 (wrong mode) or 2 (wrong version) after
// the beep and the box without owner.
uint16_t CheckWindowsVersion(const Kernel& kernel, Frontend& frontend);

}  // namespace corvane
