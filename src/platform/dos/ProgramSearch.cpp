/*
 * Turns a command name and PATH's value into the files it could start. Folders are walked in
 * search order and, in each, the candidate names in extension order; what exists and is no
 * directory is kept by its full path. The order of these loops is the precedence, so the first
 * result is the one that runs.
 */
#include "platform/dos/ProgramSearch.h"

#include <algorithm>

#include "platform/dos/DosFileSystem.h"
#include "platform/text/AsciiCase.h"

namespace corvane {

std::vector<std::string> PathDirectories(std::string_view path) {
  std::vector<std::string> folders;
  for (std::size_t at = 0; at <= path.size();) {
    const auto end = std::min(path.find(';', at), path.size());
    if (end > at) folders.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  return folders;
}

std::vector<std::string> FindProgram(DosFileSystem& dos, std::string_view name,
                                     std::string_view path) {
  std::vector<std::string> folders = {dos.CurrentDirectory().value_or("C:\\")};
  // A name with a drive or a folder is looked for there only.
  const bool hasFolder = name.find_first_of("\\:") != std::string_view::npos;
  if (hasFolder) {
    folders = {std::string()};
  } else {
    for (std::string& folder : PathDirectories(path)) folders.push_back(std::move(folder));
  }
  // Only a dot after the last "\" or ":" counts: in "C:\A.B\RUN" the search starts at 7 and finds
  // none. With neither in the name, npos + 1 wraps to 0 and the whole name is searched.
  const auto dot = name.find('.', std::min(name.find_last_of("\\:") + 1, name.size()));
  const bool hasExtension = dot != std::string_view::npos;
  if (hasExtension && std::find(std::begin(kRunnableExtensions), std::end(kRunnableExtensions),
                                UpperAscii(name.substr(dot))) == std::end(kRunnableExtensions)) {
    return {};  // DOS runs nothing else
  }
  std::vector<std::string> found;
  for (std::string folder : folders) {
    // "C:" gets no "\", which would turn the drive's current directory into its root.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != ':') folder += '\\';
    std::vector<std::string> candidates;
    if (hasExtension) {
      candidates.push_back(folder + std::string(name));
    } else {
      for (auto extension : kRunnableExtensions)
        candidates.push_back(folder + std::string(name) + std::string(extension));
    }
    for (const std::string& candidate : candidates) {
      const auto attributes = dos.GetFileAttributes(candidate);
      if (!attributes || (*attributes & ATTR_DIRECTORY)) continue;
      const std::string full = dos.FullDosPath(candidate).value_or(candidate);
      // A folder met twice, as when PATH lists the current directory, adds its file once, at the
      // earlier place.
      if (std::find(found.begin(), found.end(), full) == found.end()) found.push_back(full);
    }
  }
  return found;
}

}  // namespace corvane
