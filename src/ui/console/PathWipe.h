#pragma once
// Whether a PATH-mode command line would replace the whole PATH with
// nothing, or only with directories that do not exist, as shell habits
// typed at the prompt do ("exit", "clear", "LIB=C:\DOS" with SET mode
// forgotten, "set LIB=C:\DOS"): the console asks before it runs such a
// line. A line that edits another variable (/ENV=), whose last replace
// argument names a wildcard or a directory that exists, or that adds
// directories after it, is no such line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class DosFileSystem;

struct PathWipe {
  // The directories the replace arguments name, none of which exists, as
  // DOS would find them (C:\WINDOWS\EXIT for "exit"); empty when they name
  // none at all ("=").
  std::vector<std::string> missing;
};

std::optional<PathWipe> FindPathWipe(DosFileSystem& dos, std::string_view line);

// "This replaces the PATH with nothing (C:\WINDOWS\EXIT does not exist).
// Run it? [y/N] "
std::string PathWipeQuestion(const PathWipe& wipe);

}  // namespace corvane
