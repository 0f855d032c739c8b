#pragma once
// The version every program of this build reports with --version.

#include <string_view>

namespace corvane {

// The project's version (CMakeLists.txt), which the package carries too.
constexpr std::string_view kProgramVersion = CORVANE_VERSION;

}  // namespace corvane
