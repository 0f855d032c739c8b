#pragma once
// Who changed the master environment: each of our programs that writes it
// (a DOS session's set, the machine tool, the launch bridge) bumps the
// change counter in the image's header and leaves a short note in the
// machine folder, both under the memory lock, so that a running Corvane can
// say who made a change it notices. The notes file holds the last
// kMaxEnvChangeNotes notes, one a line:
//
//   COUNT <tab> PID <tab> UNIX-TIME <tab> PROGRAM [<tab> NAME]...
//
// COUNT is the counter the change set. A change without a note was made by
// another program (the guest, an older tool). A note is appended; the file
// is rewritten with the newest notes alone (beside it, then renamed over
// it) once it would pass kEnvChangeNotesRewriteSize, or when its last line
// was cut short. A line cut short is no note.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class MachineImage;

constexpr std::string_view kEnvChangeNotesName = "env-changes.notes";
constexpr std::size_t kMaxEnvChangeNotes = 64;
constexpr std::size_t kEnvChangeNotesRewriteSize = 8192;
// A longer program name or variable name is cut; more names are left out.
constexpr std::size_t kMaxNoteText = 64;
constexpr std::size_t kMaxNoteNames = 16;

struct EnvChangeNote {
  std::uint32_t count = 0;
  long pid = 0;
  std::int64_t time = 0;
  std::string program;
  std::vector<std::string> names;
  bool operator==(const EnvChangeNote&) const = default;
};

// Bumps the counter and notes this process as the writer of names. The
// caller holds the memory lock. A note that cannot be written leaves the
// counter bumped: the change is then another program's.
void NoteEnvChange(MachineImage& image, const std::filesystem::path& machineFolder,
                   std::string_view program, const std::vector<std::string>& names);

// The notes with a count after `after`, oldest first. The caller holds the
// memory lock.
std::vector<EnvChangeNote> ReadEnvChangeNotes(const std::filesystem::path& machineFolder,
                                              std::uint32_t after);

}  // namespace corvane
