#include "ui/LineEditor.h"

#include <cstdlib>

namespace corvane {
namespace {

constexpr char kHistoryFolder[] = "corvane";
constexpr char kHistoryName[] = "history";

}  // namespace

std::optional<std::filesystem::path> ConsoleHistoryFile() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  if (state && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    return std::nullopt;
  }
  return base / kHistoryFolder / kHistoryName;
}

}  // namespace corvane
