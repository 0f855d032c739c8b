#pragma once
// Completion of DOS paths in a command line, on the program's own drives as
// DOS shows them: drive letters, the upper-case 8.3 names and the ~n aliases
// of host names that are no 8.3 names, matched without regard to case,
// relative to the program's current drive and directories. The word
// completed is the one at the cursor, after the last blank, ';', ',' or '=',
// and after the path language's leading signs (+ - ^ @ &), so that it works
// for every form that takes a path: +DIR, -DIR, ^DIR, ^^NEW,REF, @FILE,
// /S=FILE, /SCR=FILE, &+@FILE, NAME=value.
//
// Directories are offered without a closing '\', as a PATH entry is
// written ('\' leads on to the next level); plain files only where the
// argument names a file (after '@' or '='). Hidden entries are not offered,
// as DIR does not show them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class DosFileSystem;

struct DosCompletion {
  // Where the completed word begins in the line.
  std::size_t start = 0;
  // What may replace the line from start to the cursor, sorted; the word's
  // signs and its folder part are kept as typed.
  std::vector<std::string> candidates;
};

// lineToCursor: the line as typed, up to the cursor. The file system's last
// error number is left as it was.
DosCompletion CompleteDosPath(DosFileSystem& dos, std::string_view lineToCursor);

}  // namespace corvane
