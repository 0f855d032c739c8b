/*
 * Records changes to the master environment and reads them back. A change first raises the counter
 * in the image's header, then goes into the notes file as one tab-separated line. The usual path
 * appends that line; when the file would grow too long or does not end in a newline, it is read
 * whole, cut to its newest notes and replaced by a rename. Reading takes the same steps backwards:
 * split into lines, split into fields, then drop what does not parse. Both sides rely on the
 * caller's lock.
 */
#include "platform/machine/folder/EnvChangeNotes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <deque>

#include "platform/UniqueFd.h"
#include "platform/dos/HeldFolder.h"
#include "platform/io/WriteAll.h"
#include "platform/machine/image/MachineImage.h"

namespace corvane {
namespace {

// More than the notes can take: a bigger file is not ours to trust.
constexpr std::size_t kMaxNotesFileSize =
    kMaxEnvChangeNotes * (40 + (kMaxNoteNames + 1) * (kMaxNoteText + 1));

// Separators become spaces after the cut, one character for one, so a name holding a tab or
// newline cannot start another field or note, and the length stays within kMaxNoteText.
std::string Clean(std::string_view text) {
  std::string out(text.substr(0, kMaxNoteText));
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

// Empty fields are kept, so the positions hold: "5<tab><tab>X" gives "5", "" and "X". An empty
// line still gives one empty field.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  for (std::size_t at = 0;;) {
    std::size_t tab = line.find('\t', at);
    fields.emplace_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

// Takes decimal digits alone: a sign, a blank or an empty text fails. On failure value may already
// be changed, so it counts only after true.
bool ParseNumber(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

std::string ReadNotesFile(const std::filesystem::path& file) {
  std::string bytes;
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return bytes;
  // One byte more than the limit is asked for, so that a file over it can be told from one that
  // just fills it.
  if (ReadUpTo(fd, kMaxNotesFileSize + 1, bytes) != 0 || bytes.size() > kMaxNotesFileSize)
    bytes.clear();
  close(fd);
  return bytes;
}

std::deque<std::string> Lines(const std::string& bytes) {
  std::deque<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) break;  // a line cut short is no note
    lines.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace

void NoteEnvChange(MachineImage& image, const std::filesystem::path& machineFolder,
                   std::string_view program, const std::vector<std::string>& names) {
  MachineHeader header = image.Header();
  // Counted before any work on the file, so that each early return below still leaves the change
  // visible in the counter.
  const std::uint32_t count = header.envChangeCount() + 1;
  header.setEnvChangeCount(count);

  std::string line = std::to_string(count) + "\t" + std::to_string(getpid()) + "\t" +
                     std::to_string(static_cast<long long>(std::time(nullptr))) + "\t" +
                     Clean(program);
  for (std::size_t i = 0; i < names.size() && i < kMaxNoteNames; ++i)
    line += "\t" + Clean(names[i]);
  line += '\n';
  const std::filesystem::path file = machineFolder / kEnvChangeNotesName;

  // Appended where it fits behind a whole line: no new file for each note.
  const UniqueFd notes(
      open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!notes) return;
  struct stat info {};
  // The size and the last byte tell where a note ends only in a regular file.
  if (fstat(notes.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  const auto size = static_cast<std::size_t>(info.st_size);
  char last = '\n';
  // pread leaves the file offset at the start, where the read for a rewrite begins. A failed read
  // counts as a broken last line and leads to the rewrite.
  if (size > 0 && pread(notes.get(), &last, 1, info.st_size - 1) != 1) last = '\0';
  if (last == '\n' && size + line.size() <= kEnvChangeNotesRewriteSize) {
    WriteAll(notes.get(), line);
    return;
  }

  std::string bytes;
  if (ReadUpTo(notes.get(), kMaxNotesFileSize + 1, bytes) != 0 || bytes.size() > kMaxNotesFileSize)
    bytes.clear();
  std::deque<std::string> lines = Lines(bytes);
  // The newline comes off because the loop below puts one behind each kept line.
  line.pop_back();
  lines.push_back(line);
  while (lines.size() > kMaxEnvChangeNotes) lines.pop_front();
  bytes.clear();
  for (const std::string& kept : lines) bytes += kept + "\n";

  // Replaced whole, so that a reader never sees half a file.
  const std::filesystem::path temporary = file.string() + ".new";
  const UniqueFd fresh(
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fresh) return;
  const bool written = WriteAll(fresh.get(), bytes);
  // The old file stays as it was until the new one is fully written; on failure only the temporary
  // file goes.
  if (!written || rename(temporary.c_str(), file.c_str()) != 0) unlink(temporary.c_str());
}

std::vector<EnvChangeNote> ReadEnvChangeNotes(const std::filesystem::path& machineFolder,
                                              std::uint32_t after) {
  std::vector<EnvChangeNote> notes;
  std::deque<std::string> lines = Lines(ReadNotesFile(machineFolder / kEnvChangeNotesName));
  // The file may hold older notes than it keeps, until it is next rewritten.
  while (lines.size() > kMaxEnvChangeNotes) lines.pop_front();
  for (const std::string& line : lines) {
    std::vector<std::string> fields = Fields(line);
    long long count = 0, pid = 0, time = 0;
    // Four fields are the least a note has; names may be missing. The bound on count keeps the
    // cast below from cutting it to a smaller number that would pass for another change.
    if (fields.size() < 4 || !ParseNumber(fields[0], count) || !ParseNumber(fields[1], pid) ||
        !ParseNumber(fields[2], time) || count > 0xFFFFFFFFll)
      continue;
    if (static_cast<std::uint32_t>(count) <= after) continue;
    EnvChangeNote note;
    note.count = static_cast<std::uint32_t>(count);
    note.pid = static_cast<long>(pid);
    note.time = time;
    note.program = fields[3];
    // With just four fields this range is empty, and so are the names.
    note.names.assign(fields.begin() + 4, fields.end());
    notes.push_back(std::move(note));
  }
  return notes;
}

}  // namespace corvane
