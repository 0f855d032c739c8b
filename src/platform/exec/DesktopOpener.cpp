/*
 * Decides which host command opens a file and says why, but starts nothing itself. The desktop
 * opener comes first; if it cannot be used, the reason is kept and put in front of the note for
 * the fallback or the refusal. The environment and the PATH are seen only through the two
 * functions passed in.
 */
#include "platform/exec/DesktopOpener.h"

#include "platform/exec/ProgramMap.h"

namespace corvane {
namespace {

constexpr const char* kTerminals[] = {"x-terminal-emulator", "xterm"};
constexpr std::string_view kTerminalRunOption = "-e";

bool Set(const char* value) {
  return value && *value;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

OpenerChoice ChooseOpener(const std::vector<std::string>& command,
                          const std::function<const char*(const char*)>& variable,
                          const std::function<bool(const std::string&)>& runnable) {
  const bool display = Set(variable("DISPLAY")) || Set(variable("WAYLAND_DISPLAY"));
  const bool fileNamed = command.size() > 1;
  const std::string opener(kDesktopOpener);
  if (display && fileNamed && runnable(opener)) return {command, "opened with " + Joined(command)};

  // Reached only when one of the three tests above failed, so the last branch can only mean that
  // the opener is not runnable.
  std::string why;
  if (!display)
    why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set) for " + opener;
  else if (!fileNamed)
    why = "no file named for " + opener;
  else
    why = opener + " is not on the host PATH (package " + std::string(kDesktopOpenerPackage) + ")";

  // The editor the user named, in a terminal emulator on the display.
  const char* editorText = Set(variable("VISUAL")) ? variable("VISUAL") : variable("EDITOR");
  // A VISUAL that is set but empty counts as unset, which lets EDITOR take its place.
  std::optional<std::vector<std::string>> editor;
  if (Set(editorText)) editor = SplitHostWords(editorText);
  const char* terminal = nullptr;
  for (const char* candidate : kTerminals) {
    if (runnable(candidate)) {
      terminal = candidate;
      break;
    }
  }
  if (display && editor && !editor->empty() && runnable(editor->front()) && terminal) {
    std::vector<std::string> words = {terminal, std::string(kTerminalRunOption)};
    words.insert(words.end(), editor->begin(), editor->end());
    // The opener's own word is dropped and its arguments kept: editor words vim and -n with the
    // command xdg-open a.txt give x-terminal-emulator -e vim -n a.txt.
    words.insert(words.end(), command.begin() + 1, command.end());
    return {words, why + "; opened with " + Joined(words)};
  }
  return {std::nullopt, "not started: " + why + ", and no editor ($VISUAL or $EDITOR) in a " +
                            "terminal emulator (x-terminal-emulator, xterm) on a display to " +
                            "fall back on"};
}

}  // namespace corvane
