// The line editor module's entry point (ui/console/LineEditor.h): the program looks
// it up by name once it has loaded the module. No exception crosses into
// the program; an editor that cannot be made is none.

#include <filesystem>
#include <optional>
#include <type_traits>
#include <utility>

#include "ui/console/LineEditor.h"
#include "ui/console/readline/TerminalLineEditor.h"

extern "C" corvane::LineEditor* CorvaneOpenLineEditor(
    int inputFd, int outputFd, std::optional<std::filesystem::path> historyFile,
    corvane::LineEditor::Completer completer) noexcept {
  try {
    return new corvane::TerminalLineEditor(inputFd, outputFd, std::move(historyFile),
                                           std::move(completer));
  } catch (...) {
    return nullptr;
  }
}

static_assert(std::is_convertible_v<decltype(&CorvaneOpenLineEditor), corvane::OpenLineEditorEntry>,
              "the entry point has the type the program calls it by");
