// Where the console keeps its history: the XDG state folder, or the one
// under HOME.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "ui/TerminalLineEditor.h"

namespace corvane {
namespace {

// Sets a variable for one scope (or unsets it) and puts it back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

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
