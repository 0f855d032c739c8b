#pragma once
// The version every program of this build reports with --version.

#include <string_view>

namespace corvane {

constexpr std::string_view kProgramVersion = "1.31";

}  // namespace corvane
