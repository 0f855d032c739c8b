#include "platform/io/ProgramFiles.h"

#include <limits.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace corvane {
namespace {

// The install's data and module folders relative to its bin folder, as the
// build was configured (GNUInstallDirs); the defaults are a plain prefix's.
#ifndef CORVANE_DATA_FROM_BIN
#define CORVANE_DATA_FROM_BIN "../share/corvane"
#endif
#ifndef CORVANE_MODULES_FROM_BIN
#define CORVANE_MODULES_FROM_BIN "../lib/corvane"
#endif

bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::vector<std::filesystem::path> ProgramFilePlaces(const std::filesystem::path& programFolder,
                                                     ProgramFileKind kind, std::string_view name) {
  const std::filesystem::path installed =
      kind == ProgramFileKind::Data ? CORVANE_DATA_FROM_BIN : CORVANE_MODULES_FROM_BIN;
  return {programFolder / name, (programFolder / installed / name).lexically_normal()};
}

ProgramFileSearch FindProgramFileIn(const std::filesystem::path& programFolder,
                                    ProgramFileKind kind, std::string_view name) {
  ProgramFileSearch search;
  search.looked = ProgramFilePlaces(programFolder, kind, name);
  search.path = search.looked.front();
  for (const auto& place : search.looked) {
    if (IsRegularFile(place)) {
      search.path = place;
      search.found = true;
      break;
    }
  }
  return search;
}

std::filesystem::path RunningProgramFolder() {
  // One readlink: read_symlink would look at the link with lstat first.
  char program[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof program) return {};
  return std::filesystem::path(std::string(program, static_cast<std::size_t>(length)))
      .parent_path();
}

ProgramFileSearch FindProgramFile(ProgramFileKind kind, std::string_view name) {
  return FindProgramFileIn(RunningProgramFolder(), kind, name);
}

std::string ProgramFileMissingText(std::string_view name, const ProgramFileSearch& search) {
  std::string text = std::string(name) + " is in none of the places looked at:";
  for (std::size_t i = 0; i < search.looked.size(); ++i)
    text += (i == 0 ? " " : ", ") + search.looked[i].string();
  return text;
}

}  // namespace corvane
