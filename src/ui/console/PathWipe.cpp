/*
 * Judges a command line before it runs, from its arguments and from which directories exist. The
 * last replace argument decides: an adding argument after it, or a directory in it that exists,
 * ends the check without a result. Otherwise the missing directories of the replace arguments are
 * collected, and PathWipeQuestion words them for the prompt. A result with an empty list still
 * means a wipe, so callers must test the optional and not the list.
 */
#include "ui/console/PathWipe.h"

#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr std::string_view kQuestionStart = "This replaces the PATH with nothing";
constexpr std::string_view kQuestionEnd = ". Run it? [y/N] ";
constexpr std::string_view kTargetSwitch = "/ENV=";
constexpr std::string_view kPathName = "PATH";

// Runs of blanks are skipped, so no argument is ever empty; Replaces and Adds rely on this when
// they call front(). Upper case lets "/env=" match the target switch.
std::vector<std::string> Arguments(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while ((start = line.find_first_not_of(' ', start)) != std::string_view::npos) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    std::string argument(line.substr(start, end - start));
    UpperCaseAscii(argument);
    arguments.push_back(std::move(argument));
    start = end;
  }
  return arguments;
}

// A replace argument: none of the command characters first.
bool Replaces(std::string_view argument) {
  return std::string_view("&+-/?@^").find(argument.front()) == std::string_view::npos;
}

// An argument that puts directories into the list after a replace.
bool Adds(std::string_view argument) {
  return argument.front() == '+' || argument.front() == '^' || argument.front() == '@' ||
         argument.starts_with("/R");
}

// The directories a replace argument names, as the replace takes them: the
// first piece without its leading '=', then the rest; none when its first
// piece is empty.
std::vector<std::string> Named(std::string_view argument) {
  // ";=C:\A;;C:\B" gives C:\A and C:\B, as empty pieces are passed over. "=;C:\A" gives nothing,
  // because its first piece is empty once the '=' is gone.
  std::vector<std::string> pieces;
  const std::size_t start = argument.find_first_not_of(';');
  if (start == std::string_view::npos) return pieces;
  std::size_t end = argument.find(';', start);
  if (end == std::string_view::npos) end = argument.size();
  std::string_view first = argument.substr(start, end - start);
  first.remove_prefix(std::min(first.find_first_not_of('='), first.size()));
  if (first.empty()) return pieces;
  pieces.emplace_back(first);
  while (end < argument.size()) {
    const std::size_t from = end + 1;
    end = argument.find(';', from);
    if (end == std::string_view::npos) end = argument.size();
    if (end > from) pieces.emplace_back(argument.substr(from, end - from));
  }
  return pieces;
}

}  // namespace

std::optional<PathWipe> FindPathWipe(DosFileSystem& dos, std::string_view line) {
  const std::vector<std::string> arguments = Arguments(line);
  // This may become a view into one of the arguments, so the vector must stay unchanged while
  // target is in use.
  std::string_view target = kPathName;
  // Kept optional because index 0 is a valid position and must differ from no replace at all.
  std::optional<std::size_t> lastReplace;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The last target switch wins, as the interpreter has it.
    if (argument.starts_with(kTargetSwitch))
      target = std::string_view(argument).substr(kTargetSwitch.size());
    if (Replaces(argument)) lastReplace = i;
  }
  if (target != kPathName) return std::nullopt;
  if (!lastReplace) return std::nullopt;
  for (std::size_t i = *lastReplace + 1; i < arguments.size(); ++i)
    if (Adds(arguments[i])) return std::nullopt;
  PathWipe wipe;
  // Earlier replace arguments are checked too, but only to name their missing directories: "set
  // LIB=C:\DOS" lists both SET and LIB=C:\DOS. One that exists there is skipped without ending the
  // check.
  for (std::size_t i = 0; i <= *lastReplace; ++i) {
    if (!Replaces(arguments[i])) continue;
    for (std::string& directory : Named(arguments[i])) {
      // A wildcard may find directories; the last replace decides.
      const bool wildcard = directory.find_first_of("*?") != std::string::npos;
      // The check gets a copy, so that directory reaches FullDosPath unchanged.
      std::string checked = directory;
      const bool exists = wildcard || DirectoryExists(dos, checked) != 0;
      if (i == *lastReplace && exists) return std::nullopt;
      if (exists) continue;
      // When no full path can be had, the name is listed as the argument gave it, in upper case.
      wipe.missing.push_back(dos.FullDosPath(directory).value_or(directory));
    }
  }
  return wipe;
}

std::string PathWipeQuestion(const PathWipe& wipe) {
  std::string question(kQuestionStart);
  if (!wipe.missing.empty()) {
    question.append(" (");
    for (std::size_t i = 0; i < wipe.missing.size(); ++i) {
      // Three names read "A, B and C": the second follows a comma, the last follows "and".
      if (i > 0) question.append(i + 1 == wipe.missing.size() ? " and " : ", ");
      question.append(wipe.missing[i]);
    }
    question.append(wipe.missing.size() == 1 ? " does not exist)" : " do not exist)");
  }
  question.append(kQuestionEnd);
  return question;
}

}  // namespace corvane
