#pragma once
// DOS text files. Reading takes CR LF or LF as a line end (given back as
// "\n", as text mode does) and stops at a byte 1Ah. Writing turns every
// "\n" into CR LF, into a temporary file that Commit() renames over the old
// one, so a failed write never leaves a half-written file in its place.
// A DOS name is checked and opened in one step, through its held folder
// (HeldFolder.h); only regular files are read or written, never a FIFO or a
// device.

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"
#include "platform/dos/AtomicReplace.h"

namespace corvane {

class DosFileSystem;

class DosTextReader {
 public:
  // Opens a DOS file name (relative names against the current directory of
  // their drive). None, with the file system's lastError(), when it cannot.
  static std::optional<DosTextReader> Open(DosFileSystem& dos, std::string_view dosName);
  // A host file the program was told of; a symbolic link leads to its file.
  static std::optional<DosTextReader> OpenHost(const std::filesystem::path& hostPath);
  // None with errno set when held's entry cannot be read.
  static std::optional<DosTextReader> OpenHeld(const HeldFile& held);

  // Reads like fgets with room for maxChars characters: up to and including
  // the next "\n", or maxChars characters, whichever comes first; the rest
  // of a longer line is the next read. False at the end of the file.
  // With maxChars 0 nothing can be read: false.
  bool ReadLine(std::string& line, std::size_t maxChars);
  // Whether reading stopped at a read error rather than at the end.
  bool Failed() const { return failed_; }

 private:
  // The next byte, or -1 at the end of the file or at a read error.
  int NextByte();

  // Read through a buffer of its own rather than stdio's, which would ask
  // the descriptor for its flags and its stat before the first read.
  UniqueFd file_;
  std::array<char, 4096> buffer_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool drained_ = false;  // the end of the file or a read error was met
  bool ended_ = false;
  bool failed_ = false;
};

class DosTextWriter {
 public:
  // Creates (or will replace) a DOS file. None, with lastError(), when the
  // file cannot be created.
  static std::optional<DosTextWriter> Create(DosFileSystem& dos, std::string_view dosName);
  // A host file the program was told of; a symbolic link leads to its file.
  static std::optional<DosTextWriter> CreateHost(const std::filesystem::path& hostPath);

  // Without Commit the temporary file is removed.

  // Text mode: each "\n" is written as CR LF. False once any write failed.
  bool Write(std::string_view text);
  // Flushes, closes and renames the temporary file over the target. False
  // when anything failed; the old file then stays as it was.
  bool Commit();

 private:
  DosTextWriter() = default;
  static std::optional<DosTextWriter> CreateHeld(HeldFile held);
  Replacement replacement_;
  bool failed_ = false;
};

}  // namespace corvane

namespace corvane {

// The position of the first character at or after pos that is not white
// space (blank, tab, LF, vertical tab, form feed, CR); text.size() when none.
inline std::size_t SkipBlanks(std::string_view text, std::size_t pos = 0) {
  while (pos < text.size()) {
    char c = text[pos];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') break;
    ++pos;
  }
  return pos;
}

}  // namespace corvane
