#pragma once
// Where the program's own files are: its data (the help file) and its
// modules (the window, the line editor). They are looked for from the
// running program's real place (/proc/self/exe, links resolved), never from
// argv[0] or the current folder: first beside it, as the build lays them
// out, then where an install puts them relative to its bin folder
// (share/corvane, LIBDIR/corvane), so that the program works wherever it was
// installed and however it was started (through PATH, a link, any folder).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class ProgramFileKind { Data, Module };

struct ProgramFileSearch {
  std::filesystem::path path;  // the file found; the first place looked when none
  bool found = false;
  std::vector<std::filesystem::path> looked;  // every place looked, in order
};

// The places a file of that kind is looked for, in order, for a program
// that lies in programFolder.
std::vector<std::filesystem::path> ProgramFilePlaces(const std::filesystem::path& programFolder,
                                                     ProgramFileKind kind, std::string_view name);

// The first of those places that holds a regular file.
ProgramFileSearch FindProgramFileIn(const std::filesystem::path& programFolder,
                                    ProgramFileKind kind, std::string_view name);

// The same for the running program.
ProgramFileSearch FindProgramFile(ProgramFileKind kind, std::string_view name);

// The folder of the running program, links resolved; empty when unknown.
std::filesystem::path RunningProgramFolder();

// "NAME is in none of the places looked at: A, B".
std::string ProgramFileMissingText(std::string_view name, const ProgramFileSearch& search);

}  // namespace corvane
