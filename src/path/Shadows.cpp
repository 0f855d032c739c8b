/*
 * Walks the directories of a PATH text in order and finds program names that more than one of them
 * can run, so that the earliest hides the rest. FindShadows collects the directories and the
 * clashing programs into a ShadowReport, which ShadowsText turns into text. WhichText words the
 * answer for a single name from a list found elsewhere. Both text functions take the first file as
 * the one that runs, so the order of the lists must be kept.
 */
#include "path/Shadows.h"

#include <algorithm>
#include <map>

#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/ProgramSearch.h"
#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

// The rank of a runnable extension within a directory; none for others.
int RankOf(std::string_view fileName) {
  // The last dot counts: A.B.COM ranks by .COM, and a name without a dot gets -1.
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return -1;
  const std::string extension = UpperAscii(fileName.substr(dot));
  for (int i = 0; i < 3; ++i)
    if (extension == kRunnableExtensions[i]) return i;
  return -1;
}

}  // namespace

ShadowReport FindShadows(DosFileSystem& dos, std::string_view path) {
  ShadowReport report;
  struct Found {
    std::size_t firstDirectory = 0;
    std::vector<std::size_t> directories;
    std::vector<std::string> files;
  };
  std::map<std::string, Found> byName;
  for (const std::string& text : PathDirectories(path)) {
    ShadowDirectory directory{text, false, false};
    for (const ShadowDirectory& earlier : report.directories)
      if (EqualsIgnoringCase(earlier.text, text)) directory.redundant = true;
    // DirectoryExists takes a non-const string, so it gets a copy and the report keeps the text as
    // written.
    std::string checked = text;
    directory.invalid = DirectoryExists(dos, checked) == 0;
    const std::size_t index = report.directories.size();
    // Stored before the skip below, so invalid and redundant directories are still listed and
    // index matches the position in the report.
    report.directories.push_back(directory);
    // A redundant directory holds nothing that its first listing does not.
    if (directory.invalid || directory.redundant) continue;
    std::string folder = dos.FullDosPath(text).value_or(text);
    if (folder.back() != '\\') folder += '\\';
    // One listing of the directory; within it .COM, .EXE, .BAT in order.
    std::vector<FindEntry> runnable[3];
    FindState state;
    FindEntry entry;
    for (bool more = dos.FindFirst(folder + "*.*", 0, state, entry); more;
         more = dos.FindNext(state, entry)) {
      if (int rank = RankOf(entry.name); rank >= 0) runnable[rank].push_back(entry);
    }
    for (int rank = 0; rank < 3; ++rank)
      for (const FindEntry& file : runnable[rank]) {
        // RankOf accepted the name, so it has a dot.
        std::string name = file.name.substr(0, file.name.rfind('.'));
        auto [found, added] = byName.try_emplace(name);
        if (added) found->second.firstDirectory = index;
        // Indexes only grow, so comparing with the last one counts each directory once. FOO.COM
        // and FOO.EXE in directory 0 alone give directories {0} and two files, which is no
        // shadowing.
        if (found->second.directories.empty() || found->second.directories.back() != index)
          found->second.directories.push_back(index);
        found->second.files.push_back(folder + file.name);
      }
  }
  std::vector<std::pair<std::size_t, ShadowedProgram>> shadowed;
  for (auto& [name, found] : byName) {
    if (found.directories.size() < 2) continue;
    // The files move out of the map, but the name is its const key and is copied.
    shadowed.push_back({found.firstDirectory, {name, std::move(found.files)}});
  }
  // By the winner's directory, then by name (names are unique).
  std::sort(shadowed.begin(), shadowed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
  });
  for (auto& [first, program] : shadowed) report.programs.push_back(std::move(program));
  return report;
}

std::string ShadowsText(const ShadowReport& report) {
  std::string out = "PATH, in order:\n";
  for (std::size_t i = 0; i < report.directories.size(); ++i) {
    const ShadowDirectory& directory = report.directories[i];
    out += "  " + std::to_string(i + 1) + ". " + directory.text;
    if (directory.invalid) out += "  (invalid)";
    if (directory.redundant) out += "  (redundant)";
    out += "\n";
  }
  if (report.programs.empty())
    return out + "No program name is found in more than one directory.\n";
  out += "Programs found in more than one directory (the first runs):\n";
  for (const ShadowedProgram& program : report.programs) {
    // front() needs at least one file; FindShadows gives two or more, one from each directory
    // counted.
    out += "  " + program.name + ": " + program.files.front() + " hides";
    for (std::size_t i = 1; i < program.files.size(); ++i) out += " " + program.files[i];
    out += "\n";
  }
  return out;
}

std::string WhichText(std::string_view name, const std::vector<std::string>& found) {
  if (found.empty()) return std::string(name) + " is not found in the current directory or PATH\n";
  std::string out = std::string(name) + " runs " + found.front() + "\n";
  for (std::size_t i = 1; i < found.size(); ++i) out += "  it shadows " + found[i] + "\n";
  return out;
}

}  // namespace corvane
