#include "ui/dialogs/FileBrowser.h"

#include <algorithm>

#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Format.h"

namespace corvane {
namespace {

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// "C:\\PTH" + "X.PTH"; a root already ends with its backslash.
std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.ends_with('\\')) path.push_back('\\');
  path.append(name);
  return path;
}

bool IsRoot(std::string_view path) {
  return path.size() == 3 && path[1] == ':' && path[2] == '\\';
}

// The folder part of a full path: "C:\\PTH" of "C:\\PTH\\X.PTH", "C:\\" of
// "C:\\X.PTH".
std::string FolderOf(std::string_view path) {
  const std::size_t cut = path.find_last_of('\\');
  if (cut == std::string_view::npos) return std::string(path);
  return std::string(path.substr(0, cut == 2 ? 3 : cut));
}

}  // namespace

FileBrowser::FileBrowser(DosFileSystem& dos, OpenFileName request, bool save)
    : dos_(dos), request_(std::move(request)), save_(save) {
  if (request_.filterIndex >= 1 &&
      static_cast<std::size_t>(request_.filterIndex) <= request_.filters.size())
    filterIndex_ = request_.filterIndex;
  pattern_ = request_.filters.empty() ? "*.*" : request_.filters[filterIndex_ - 1].pattern;
  std::optional<std::string> start;
  if (!request_.initialDir.empty()) start = dos_.FullDosPath(request_.initialDir);
  if (!start || !IsFolder(*start)) start = dos_.CurrentDirectory(0);
  folder_ = start.value_or("C:\\");
  Refresh();
}

bool FileBrowser::IsFolder(std::string path) const {
  return DirectoryExists(dos_, path) != 0;
}

std::vector<std::string> FileBrowser::drives() const {
  std::vector<std::string> letters;
  for (const auto& [letter, host] : dos_.drives()) letters.push_back(std::string(1, letter) + ":");
  return letters;
}

void FileBrowser::Refresh() {
  files_.clear();
  folders_.clear();
  FindState state;
  FindEntry entry;
  std::size_t start = 0;
  const std::string patterns = UpperAscii(pattern_);
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    const std::string one = Trimmed(std::string_view(patterns).substr(start, end - start));
    start = end + 1;
    if (one.empty()) continue;
    for (bool found = dos_.FindFirst(InFolder(folder_, one), 0, state, entry); found;
         found = dos_.FindNext(state, entry)) {
      if ((entry.attributes & (ATTR_DIRECTORY | ATTR_VOLUME)) == 0) files_.push_back(entry.name);
    }
  }
  std::sort(files_.begin(), files_.end());
  files_.erase(std::unique(files_.begin(), files_.end()), files_.end());

  for (bool found = dos_.FindFirst(InFolder(folder_, "*.*"), ATTR_DIRECTORY, state, entry); found;
       found = dos_.FindNext(state, entry)) {
    if ((entry.attributes & ATTR_DIRECTORY) && entry.name != "." && entry.name != "..")
      folders_.push_back(entry.name);
  }
  std::sort(folders_.begin(), folders_.end());
  if (!IsRoot(folder_)) folders_.insert(folders_.begin(), "..");
}

void FileBrowser::SelectFilter(int index) {
  if (index < 1 || static_cast<std::size_t>(index) > request_.filters.size()) return;
  filterIndex_ = index;
  pattern_ = request_.filters[index - 1].pattern;
  Refresh();
}

std::optional<std::string> FileBrowser::Resolve(std::string_view typed) const {
  // A drive or a root names itself; anything else is inside the folder.
  if ((typed.size() >= 2 && typed[1] == ':') || typed.starts_with('\\')) {
    if (typed.starts_with('\\')) return dos_.FullDosPath(folder_.substr(0, 2) + std::string(typed));
    return dos_.FullDosPath(typed);
  }
  return dos_.FullDosPath(InFolder(folder_, typed));
}

bool FileBrowser::OpenFolder(std::string_view name) {
  std::optional<std::string> path = Resolve(name);
  if (!path || !IsFolder(*path)) return false;
  folder_ = *path;
  Refresh();
  return true;
}

bool FileBrowser::SelectDrive(char letter) {
  letter = UpperAscii(letter);
  if (!dos_.HasDrive(letter)) return false;
  std::optional<std::string> current = dos_.CurrentDirectory(letter - 'A' + 1);
  if (!current) return false;
  folder_ = *current;
  Refresh();
  return true;
}

FileBrowser::Answer FileBrowser::Give(std::string_view typedText) {
  const std::string typed = Trimmed(typedText);
  if (typed.empty()) return {};
  if (HasWildcard(typed)) {
    // A pattern lists the files it matches, in its folder if it names one.
    const std::size_t cut = typed.find_last_of("\\:");
    if (cut != std::string::npos && !OpenFolder(typed.substr(0, cut + 1)))
      return {Verdict::Refused, Wsprintf(kPathNotFoundText, {typed}), {}};
    pattern_ = cut == std::string::npos ? typed : typed.substr(cut + 1);
    Refresh();
    return {};
  }
  std::optional<std::string> path = Resolve(typed);
  if (!path) return {Verdict::Refused, Wsprintf(kNoSuchDriveText, {typed}), {}};
  if (IsFolder(*path)) {
    OpenFolder(*path);
    return {};
  }
  // A name without an extension gets the default one.
  const std::size_t lastPart = path->find_last_of('\\') + 1;
  if (!request_.defExt.empty() && path->find('.', lastPart) == std::string::npos)
    *path += "." + UpperAscii(request_.defExt);
  if (path->size() >= kFileNameBufferSize)
    return {Verdict::Refused, Wsprintf(kNameTooLongText, {*path}), {}};

  const std::optional<uint8_t> attributes = dos_.GetFileAttributes(*path);
  const bool exists = attributes && (*attributes & ATTR_DIRECTORY) == 0;
  const uint32_t flags = request_.flags;
  if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(FolderOf(*path)))
    return {Verdict::Refused, Wsprintf(kPathNotFoundText, {*path}), {}};
  if ((flags & OFN_FILEMUSTEXIST) && !exists)
    return {Verdict::Refused, Wsprintf(kFileNotFoundText, {*path}), {}};
  if (save_ && exists && (*attributes & ATTR_READONLY))
    return {Verdict::Refused, Wsprintf(kReadOnlyText, {*path}), {}};
  if (save_ && exists && (flags & OFN_OVERWRITEPROMPT))
    return {Verdict::Confirm, Wsprintf(kReplaceText, {*path}), *path};
  return {Verdict::Accepted, {}, *path};
}

}  // namespace corvane
