#pragma once
// Which program wins: for a command name the file it runs and those it
// shadows (ProgramSearch.h), and for the whole PATH every program name that
// more than one of its directories holds. Directories are marked as the
// verification marks them: invalid when they do not exist, redundant when
// an earlier one has the same text (without regard to case).

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class DosFileSystem;

struct ShadowDirectory {
  std::string text;
  bool invalid = false;
  bool redundant = false;
};

struct ShadowedProgram {
  std::string name;                // without its extension
  std::vector<std::string> files;  // full DOS paths, the one that runs first
};

struct ShadowReport {
  std::vector<ShadowDirectory> directories;  // in PATH order
  std::vector<ShadowedProgram> programs;     // in the PATH order of their winners
};

// Lists each valid directory of PATH once.
ShadowReport FindShadows(DosFileSystem& dos, std::string_view path);

std::string ShadowsText(const ShadowReport& report);
// "EDIT runs C:\DOS\EDIT.COM" and the files it shadows, or that none is found.
std::string WhichText(std::string_view name, const std::vector<std::string>& found);

}  // namespace corvane
