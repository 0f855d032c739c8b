#pragma once
// Private profile files with Windows' semantics: section and key names
// compared without regard to case; writes keep every other line, comment
// and section byte for byte and replace the file atomically.

#include <cerrno>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/HostStamp.h"

namespace corvane {

// One profile file read and parsed once and asked many times; its writes go
// through the same parsed copy. Before a write the file is read again when
// it changed since (another program may have written it), or when it was
// read too soon after a change to tell (HostStamp.h).
class ProfileFile {
 public:
  // The wall clock that file systems stamp changes with (HostStamp.h).
  using Clock = struct ::timespec (*)();
  explicit ProfileFile(std::filesystem::path file, Clock clock = HostClockNow);
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;

  // As the functions below, on this file.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue, std::size_t room) const;
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
  // Every key of a section in the file's order, as the file spells it, with
  // its value as GetString gives it (uncut): one pass over the section where
  // a look-up per possible key would read it again each time. The texts are
  // the profile's own, valid while it is not written or read again.
  struct Setting {
    std::string_view key;
    std::string_view value;
  };
  std::vector<Setting> SectionSettings(std::string_view section) const;
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Several keys written in their order as one write of the file: one check
  // for a change by another program, one replacement when a value changed.
  // False when an entry was refused (the others are still written) or the
  // file could not be written.
  struct Entry {
    std::string_view section;
    std::string_view key;
    std::string_view value;
  };
  bool WriteStrings(std::span<const Entry> entries);

  // Why the file as last read cannot be used as a profile (the host errno:
  // EFBIG for one far beyond any profile's size, EISDIR, EACCES for a FIFO, a
  // device or a file without read permission, ...), or 0 when it can or is
  // missing.
  int problem() const { return error_ == ENOENT ? 0 : error_; }

  // How often the file was read: the tests' window on reuse.
  std::size_t reads() const { return reads_; }

  // One line: where its text and its line end (CR LF or LF) lie.
  struct Line {
    std::size_t begin = 0;
    std::size_t textEnd = 0;  // where the line end begins
    std::size_t end = 0;      // behind the line end
  };

 private:
  void Read();
  void ReadAgainIfChanged();
  std::optional<std::string> LookUp(std::string_view section, std::string_view key) const;

  std::filesystem::path file_;
  Clock clock_;
  std::string content_;
  std::vector<Line> lines_;
  int error_ = 0;                   // of the last read: 0, or the host errno
  std::optional<HostStamp> stamp_;  // of the file as read
  bool settled_ = false;            // read well after its last change
  std::size_t reads_ = 0;
};

// The value, or the default, cut to room characters.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t room,
                                    const std::filesystem::path& file);
// Leading digits of the value (with an optional sign); the default when the
// key is missing.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file);
// Creates file, section and key as needed; replaces a value in place.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

}  // namespace corvane
