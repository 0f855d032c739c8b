#pragma once
// Path list files (.pth): a path as DOS text, one directory per line, read
// into the directory list through a directory operation and written from it.

#include <cstdint>
#include <string_view>

#include "path/PathEngine.h"

namespace corvane {

// The file /S and /R use when they name none; relative, so it lies in the
// current directory.
constexpr std::string_view kDefaultSaveFileName = "DIRKEEP.svd";

// Hands the first word of every line, upper-cased, to the operation as soon
// as its line is read. ENV_DONE (0) read to the end, ENV_BAD_FORMAT (4) a bad
// line (the lines before it stay applied), ENV_CANNOT_OPEN (7); the failures
// are reported here (unless batchQuiet). A memory error stops the reading and
// gives 4 as well.
uint16_t ReadPathFile(PathEngine& engine, std::string_view fileName, DirectoryOperation op);

// Writes the text of every node, one a line. 1 written; 0 when the file
// cannot be created or written, reported here whatever the flags; a failed
// save leaves any older file of that name as it was.
uint16_t SavePathFile(PathEngine& engine, std::string_view fileName);

// fileName becomes "DIRKEEP.svd".
void DefaultSaveName(PathEngine& engine);

}  // namespace corvane
