#pragma once
// Which file a DOS command runs, searched as COMMAND searches it: the
// current directory first, then each directory of PATH in order; within a
// directory NAME.COM before NAME.EXE before NAME.BAT (a name with one of
// these extensions only as given, a name with another extension never). A
// name with a drive or a folder is looked for there only.

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class DosFileSystem;

constexpr std::string_view kRunnableExtensions[] = {".COM", ".EXE", ".BAT"};

// The files NAME can run as, as full DOS paths: the first is the one that
// runs, the others are those it shadows. path is PATH's value.
std::vector<std::string> FindProgram(DosFileSystem& dos, std::string_view name,
                                     std::string_view path);

// PATH's directories in order, empty ones left out.
std::vector<std::string> PathDirectories(std::string_view path);

}  // namespace corvane
