/*
 * Splits the text before the cursor into signs, folder and name, then gathers the drives and
 * directory entries that begin with that name. Each candidate is rebuilt with the signs and folder
 * exactly as typed, so the caller can put it in place of everything from start to the cursor. The
 * list is sorted and freed of duplicates last, after both sources have added to it.
 */
#include "ui/console/DosCompletion.h"

#include <algorithm>

#include "platform/dos/DosFileSystem.h"
#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr std::string_view kWordBreaks = " ;,=";
constexpr std::string_view kArgumentSigns = "+-^@&";
constexpr std::string_view kEveryName = "*.*";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

DosCompletion CompleteDosPath(DosFileSystem& dos, std::string_view lineToCursor) {
  DosCompletion completion;
  std::size_t breakAt = lineToCursor.find_last_of(kWordBreaks);
  completion.start = breakAt == std::string_view::npos ? 0 : breakAt + 1;
  std::string_view word = lineToCursor.substr(completion.start);
  // A word made only of signs, or an empty one, finds npos here; the limit turns that into the
  // word's length, so path is empty and both substr calls stay in range.
  std::size_t pathAt = std::min(word.find_first_not_of(kArgumentSigns), word.size());
  std::string_view signs = word.substr(0, pathAt);
  std::string_view path = word.substr(pathAt);
  // A switch (/C, /S) is no path.
  if (path.starts_with('/')) return completion;
  const bool namesFile = signs.find('@') != std::string_view::npos ||
                         (breakAt != std::string_view::npos && lineToCursor[breakAt] == '=');

  // The folder part as typed, and the start of the name in it.
  std::size_t nameAt = path.find_last_of('\\');
  if (nameAt != std::string_view::npos) {
    ++nameAt;
  } else if (path.size() >= 2 && path[1] == ':') {
    // "C:WIN" splits into "C:" and "WIN", which searches "C:*.*" in that drive's current
    // directory.
    nameAt = 2;
  } else {
    nameAt = 0;
  }
  std::string_view folder = path.substr(0, nameAt);
  std::string_view name = path.substr(nameAt);
  const std::string kept = std::string(signs) + std::string(folder);

  // A word that is only a letter (or nothing) may be the start of a drive.
  if (folder.empty() && name.size() <= 1) {
    for (const auto& [letter, host] : dos.drives()) {
      if (name.empty() || UpperAscii(name[0]) == letter)
        completion.candidates.push_back(kept + letter + ":\\");
    }
  }

  // The search below may change the last error, so it is saved here and put back after the loop.
  const int lastError = dos.lastError();
  FindState state;
  FindEntry entry;
  const std::string pattern = std::string(folder) + std::string(kEveryName);
  for (bool found = dos.FindFirst(pattern, ATTR_DIRECTORY, state, entry); found;
       found = dos.FindNext(state, entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    if (!StartsWithIgnoringCase(entry.name, name)) continue;
    if ((entry.attributes & ATTR_DIRECTORY) != 0 || namesFile)
      completion.candidates.push_back(kept + entry.name);
  }
  dos.setLastError(lastError);

  std::sort(completion.candidates.begin(), completion.candidates.end());
  // unique drops only neighbouring duplicates, so the sort has to come first.
  completion.candidates.erase(
      std::unique(completion.candidates.begin(), completion.candidates.end()),
      completion.candidates.end());
  return completion;
}

}  // namespace corvane
