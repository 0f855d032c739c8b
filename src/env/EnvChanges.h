#pragma once
// What changed in the master environment, and who changed it: the watch
// that notices a change (a copy of the block compared with the block, and
// the machine's change counter), the log of the changes since start-up,
// and the diff of the environment against the start-up snapshot.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One variable's whole string (NAME=value) before and after; none where it
// was not set.
struct VariableChange {
  std::string name;
  std::optional<std::string> before;
  std::optional<std::string> after;
  bool operator==(const VariableChange&) const = default;
};

// The variables whose strings differ between two blocks' strings: those of
// `after` in its order, then those only `before` had. Names compare as the
// block holds them.
std::vector<VariableChange> CompareStrings(const std::vector<std::string>& before,
                                           const std::vector<std::string>& after);

// The strings of a block's bytes, up to its empty string or its end.
std::vector<std::string> BlockStrings(std::span<const std::uint8_t> bytes);

// Notices changes of a block made by anyone: the copy of its bytes as last
// seen is compared with the block (one memcmp when nothing changed), and the
// change counter says that one of our writers left a note.
class EnvWatch {
 public:
  void Reset(std::span<const std::uint8_t> block, std::uint32_t count);
  // The changes since the last look; counterMoved says whether the counter
  // moved (notes to read). The copy becomes the block as it is now.
  std::vector<VariableChange> Look(std::span<const std::uint8_t> block, std::uint32_t count,
                                   bool& counterMoved);
  std::uint32_t lastCount() const { return count_; }

 private:
  std::vector<std::uint8_t> copy_;
  std::uint32_t count_ = 0;
};

struct ChangeSource {
  enum class Kind {
    CommandLine,   // text, frontend
    DdeExecute,    // text, pid, program (the peer's)
    DosSession,    // pid: a DOS session's set (corvane-dos)
    LaunchBridge,  // the bridge's answer to a DOS session's launch request
    Undo,          // text: the undo dialog's undo, previous or restore
    Menu,          // text: a menu command of the window (a path list file opened, ...)
    Startup,       // the start-up's adopt of Windows' environment
    Tool,          // program, pid: another of our programs that left a note
    Other,         // another program, without a note
  };
  Kind kind = Kind::Other;
  std::string text;
  std::string frontend;
  long pid = 0;
  std::string program;
};

// "a command line "+C:\DOS" in the console", "corvane-dos (pid 4711)", ...
std::string DescribeSource(const ChangeSource& source);
// Who made a change, in a few words: "corvane-dos (pid 4711)", "another program".
std::string WhoChanged(const ChangeSource& source);

struct ChangeEntry {
  std::uint64_t number = 0;  // from 1 since start-up
  std::int64_t time = 0;     // Unix time
  ChangeSource source;
  std::vector<VariableChange> changes;
};

constexpr std::size_t kChangeLogKept = 256;

class ChangeLog {
 public:
  const ChangeEntry& Add(std::int64_t time, ChangeSource source,
                         std::vector<VariableChange> changes);
  const std::deque<ChangeEntry>& entries() const { return entries_; }
  std::uint64_t dropped() const { return dropped_; }

 private:
  std::deque<ChangeEntry> entries_;
  std::uint64_t dropped_ = 0;
  std::uint64_t next_ = 1;
};

// The diff of the environment now against the start-up snapshot: the
// variables added, removed and changed, and for PATH the directories
// added, removed and moved; each with the log entry that did it, where the
// log (which may be none) still holds one.
std::string DiffText(const std::vector<std::string>& snapshot, const std::vector<std::string>& now,
                     const ChangeLog* log);
// The log, then the diff.
std::string ChangesText(const ChangeLog& log, const std::vector<std::string>& snapshot,
                        const std::vector<std::string>& now);

}  // namespace corvane
