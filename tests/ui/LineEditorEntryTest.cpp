// The line editor module's entry point, linked in: no exception of the
// editor's crosses into the program that calls it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "support/ScopedVariable.h"
#include "support/TempFolder.h"
#include "ui/console/LineEditor.h"

extern "C" corvane::LineEditor* CorvaneOpenLineEditor(
    int inputFd, int outputFd, std::optional<std::filesystem::path> historyFile,
    corvane::LineEditor::Completer completer) noexcept;

namespace corvane::testing {
namespace {

TEST(LineEditorEntry, AnEditorThatCannotBeMadeIsNone) {
  TempFolder folder("corvane-entry");
  folder.WriteFile("inputrc", "");
  ScopedVariable inputrc("INPUTRC", (folder.root() / "inputrc").c_str());
  ScopedVariable term("TERM", "xterm");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  auto open = [&] { return CorvaneOpenLineEditor(ends[0], ends[1], std::nullopt, nullptr); };

  std::unique_ptr<LineEditor> first(open());
  ASSERT_NE(first, nullptr);
  // Readline's state is the process's: a second editor is refused.
  std::unique_ptr<LineEditor> second(open());
  EXPECT_EQ(second, nullptr);
  first.reset();
  second.reset(open());
  EXPECT_NE(second, nullptr);
  second.reset();
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace corvane::testing
