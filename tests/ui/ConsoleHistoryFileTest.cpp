// Where the console keeps its history: the XDG state folder, or the one
// under HOME.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/ScopedVariable.h"
#include "ui/console/LineEditor.h"

namespace corvane {
namespace {

using testing::ScopedVariable;

TEST(ConsoleHistoryFile, FollowsTheXdgStateFolderOrHome) {
  struct Case {
    const char* stateHome;
    const char* home;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {"/s", "/h", "/s/corvane/history"},
      {nullptr, "/h", "/h/.local/state/corvane/history"},
      // Empty and relative values are ignored, as the XDG rules say.
      {"", "/h", "/h/.local/state/corvane/history"},
      {"state", "/h", "/h/.local/state/corvane/history"},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "home", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stateHome ? c.stateHome : "(unset)") + " " +
                 (c.home ? c.home : "(unset)"));
    ScopedVariable state("XDG_STATE_HOME", c.stateHome);
    ScopedVariable home("HOME", c.home);
    std::optional<std::filesystem::path> file = ConsoleHistoryFile();
    EXPECT_EQ(file ? std::optional<std::string>(file->string()) : std::nullopt, c.file);
  }
}

}  // namespace
}  // namespace corvane
