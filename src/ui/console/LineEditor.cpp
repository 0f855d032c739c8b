/*
 * Works out where the history is kept and makes the terminal editor through a function looked up
 * by name in a separately loaded module. The function found is held in a static variable, so later
 * calls go straight to making an editor, while a failed load or lookup is tried again on the next
 * call.
 */
#include "ui/console/LineEditor.h"

#include <dlfcn.h>

#include <cstdlib>
#include <utility>

#include "platform/io/ProgramModule.h"

namespace corvane {
namespace {

constexpr char kHistoryFolder[] = "corvane";
constexpr char kHistoryName[] = "history";

}  // namespace

std::optional<std::filesystem::path> ConsoleHistoryFile() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  // getenv gives null for an unset variable, so the pointer is tested before its first character
  // is read.
  if (state && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    return std::nullopt;
  }
  return base / kHistoryFolder / kHistoryName;
}

Result<std::unique_ptr<LineEditor>> OpenTerminalLineEditor(
    int inputFd, int outputFd, std::optional<std::filesystem::path> historyFile,
    LineEditor::Completer completer) {
  static OpenLineEditorEntry open = nullptr;
  if (!open) {
    const Result<void*> loaded = LoadProgramModule(kLineEditorModuleFile);
    if (!loaded) return loaded.failure();
    open = reinterpret_cast<OpenLineEditorEntry>(::dlsym(loaded.value(), kOpenLineEditorEntry));
    if (!open)
      return Error{std::string(kLineEditorModuleFile) + " lacks the line editor's entry point"};
  }
  // The raw pointer from the module is owned from here on. The editor's code lives in the module,
  // which must stay loaded while the editor exists.
  std::unique_ptr<LineEditor> editor(
      open(inputFd, outputFd, std::move(historyFile), std::move(completer)));
  if (!editor)
    return Error{std::string(kLineEditorModuleFile) +
                 " could not start an editor on this terminal"};
  return editor;
}

std::string NoLineEditorNotice(std::string_view reason) {
  return "corvane: the line editor cannot be loaded (" + std::string(reason) +
         "); lines are read as they come. " + kLineEditorModuleFile +
         " is installed with the corvane program (make run builds both).\n";
}

}  // namespace corvane
