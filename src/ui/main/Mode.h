#pragma once
// The main window's two modes: PATH (at start) and SET.

#include <string_view>

namespace corvane {

enum class Mode { Path, Set };

// The text of the mode label: "PATH" or "SET".
constexpr std::string_view ModeName(Mode mode) {
  return mode == Mode::Set ? "SET" : "PATH";
}

}  // namespace corvane
