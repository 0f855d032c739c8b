/*
 * Works out what changed between two states of an environment block and tells it as text with the
 * source of the change. Raw block bytes are cut into views, the views are indexed by variable
 * name, and the comparison turns them into changes that own their strings. The watch runs this
 * between its kept copy and the live block; the log numbers the changes it is handed together with
 * a source. The diff compares the start-up snapshot with the present strings, then searches the
 * log from its newest entry backwards for the number to print beside a difference. PATH gets a
 * second comparison, directory by directory.
 */
#include "env/EnvChanges.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr std::string_view kPathName = "PATH";
// Room for a block's strings at first: what an environment holds as a rule.
constexpr std::size_t kStringsAtFirst = 32;

std::string Shown(const std::optional<std::string>& string) {
  return string ? *string : std::string("(not set)");
}

// The time is given in UTC, not local time: 3661 gives "01:01:01". The eight characters and their
// closing zero fit the buffer.
std::string ClockTime(std::int64_t time) {
  std::time_t when = static_cast<std::time_t>(time);
  std::tm parts{};
  gmtime_r(&when, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &parts);
  return text;
}

// PATH's directories, as they stand, from a whole string (PATH=...).
std::vector<std::string> Directories(const std::optional<std::string>& string) {
  std::vector<std::string> dirs;
  if (!string) return dirs;
  std::string_view value = *string;
  // Without a '=' find gives npos, and npos + 1 wraps to 0, so nothing is cut and the whole string
  // is read as directories. "PATH=C:\DOS" has its '=' at 4 and loses 5 characters.
  value.remove_prefix(std::min(value.size(), value.find('=') + 1));
  // Empty pieces are skipped, so "A;;B;" gives A and B. After the last piece at becomes size + 1,
  // which ends the loop.
  for (std::size_t at = 0; at <= value.size();) {
    std::size_t end = std::min(value.find(';', at), value.size());
    if (end > at) dirs.emplace_back(value.substr(at, end - at));
    at = end + 1;
  }
  return dirs;
}

// Added and moved directories keep the spelling of the later path, removed ones that of the
// earlier path.
struct PathDiff {
  std::vector<std::string> added, removed, moved;
};

// Directories compare as DOS compares names: without case. A directory
// listed more often than before counts as added (and less often as
// removed) as often as the count differs.
PathDiff ComparePaths(const std::vector<std::string>& before,
                      const std::vector<std::string>& after) {
  PathDiff diff;
  std::map<std::string, int> inBefore, inAfter;
  for (const std::string& dir : before) ++inBefore[UpperAscii(dir)];
  for (const std::string& dir : after) ++inAfter[UpperAscii(dir)];
  std::vector<std::string> a, b, shownB;
  // Counts the occurrences in before that are still unmatched. The first occurrences in after use
  // them up and the surplus is added; the second pass does the same the other way round. From
  // A;B;A to A;C: C is added, B and the second A are removed, and a and b both hold just A.
  std::map<std::string, int> left = inBefore;
  for (const std::string& dir : after) {
    std::string key = UpperAscii(dir);
    if (left[key] > 0) {
      --left[key];
      b.push_back(key);
      shownB.push_back(dir);
    } else {
      diff.added.push_back(dir);
    }
  }
  left = inAfter;
  for (const std::string& dir : before) {
    std::string key = UpperAscii(dir);
    if (left[key] > 0) {
      --left[key];
      a.push_back(key);
    } else {
      diff.removed.push_back(dir);
    }
  }
  // The directories in both that keep their order are the longest common
  // subsequence of the two; the others moved.
  std::vector<std::vector<unsigned>> length(a.size() + 1, std::vector<unsigned>(b.size() + 1, 0));
  // length[i][j] is the longest common subsequence of a from i on and b from j on. It is filled
  // from the end because a cell needs its neighbours at i + 1 and j + 1; the extra row and column
  // of zeros serve the last ones.
  for (std::size_t i = a.size(); i-- > 0;)
    for (std::size_t j = b.size(); j-- > 0;)
      length[i][j] =
          a[i] == b[j] ? length[i + 1][j + 1] + 1 : std::max(length[i + 1][j], length[i][j + 1]);
  std::vector<bool> kept(b.size(), false);
  // Walks one longest subsequence from the front and marks its members in b. From A;B;C to C;A;B
  // the C is passed over (2 against 1) and so counts as moved. On a tie a advances, so when A;B
  // becomes B;A it is A that moved.
  for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] == b[j]) {
      kept[j] = true;
      ++i;
      ++j;
    } else if (length[i + 1][j] >= length[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  for (std::size_t j = 0; j < b.size(); ++j)
    if (!kept[j]) diff.moved.push_back(shownB[j]);
  return diff;
}

std::size_t Count(const std::vector<std::string>& dirs, const std::string& dir) {
  return static_cast<std::size_t>(std::count_if(
      dirs.begin(), dirs.end(), [&](const std::string& d) { return EqualsIgnoringCase(d, dir); }));
}

bool Contains(const std::vector<std::string>& dirs, const std::string& dir) {
  return Count(dirs, dir) > 0;
}

// The last entry of the log whose changes match, as " (#N)"; empty when the
// log holds none.
template <typename Match>
std::string DoneBy(const ChangeLog* log, Match match) {
  if (!log) return "";
  // Newest first, so that of several entries that match, the latest is named.
  for (auto entry = log->entries().rbegin(); entry != log->entries().rend(); ++entry)
    for (const VariableChange& change : entry->changes)
      if (match(change)) return " (#" + std::to_string(entry->number) + ")";
  return "";
}

// The strings of a block's bytes, up to its empty string or its end, as
// views of the bytes.
std::vector<std::string_view> BlockViews(std::span<const std::uint8_t> bytes) {
  std::vector<std::string_view> strings;
  strings.reserve(kStringsAtFirst);
  std::size_t at = 0;
  // A zero where a string would begin is the empty string that closes the block; bytes behind it
  // are not looked at.
  while (at < bytes.size() && bytes[at] != 0) {
    const auto* start = bytes.data() + at;
    const void* zero = std::memchr(start, 0, bytes.size() - at);
    // A last string without a closing zero runs to the end of the bytes; at then passes the size
    // and the loop ends.
    std::size_t length = zero ? static_cast<const std::uint8_t*>(zero) - start : bytes.size() - at;
    strings.emplace_back(reinterpret_cast<const char*>(start), length);
    at += length + 1;
  }
  return strings;
}

// A string's name and its place among the strings.
struct Named {
  std::string_view name;
  std::size_t at;
  bool operator<(const Named& other) const {
    return name != other.name ? name < other.name : at < other.at;
  }
};

// The strings' names in order, each name's first string first: looked up
// by halves, without a node and a copy of the name per string.
std::vector<Named> ByName(const std::vector<std::string_view>& strings) {
  std::vector<Named> named;
  named.reserve(strings.size());
  // A string without '=' is its own name as a whole, since substr takes npos as the rest; one that
  // begins with '=' has the empty name.
  for (std::size_t at = 0; at < strings.size(); ++at)
    named.push_back({strings[at].substr(0, strings[at].find('=')), at});
  std::sort(named.begin(), named.end());
  return named;
}

// Where the first string of that name is; npos when none has it.
std::size_t FirstOf(const std::vector<Named>& named, std::string_view name) {
  auto found =
      std::lower_bound(named.begin(), named.end(), name,
                       [](const Named& entry, std::string_view n) { return entry.name < n; });
  return found != named.end() && found->name == name ? found->at : std::string_view::npos;
}

// Where a name occurs more than once, its first string stands for it on both sides and later ones
// are ignored. Strings that merely changed places give no change, because they are looked up by
// name.
std::vector<VariableChange> CompareViews(const std::vector<std::string_view>& before,
                                         const std::vector<std::string_view>& after) {
  const std::vector<Named> had = ByName(before);
  const std::vector<Named> has = ByName(after);
  std::vector<VariableChange> changes;
  for (std::size_t at = 0; at < after.size(); ++at) {
    const std::string_view string = after[at];
    const std::string_view name = string.substr(0, string.find('='));
    if (FirstOf(has, name) != at) continue;
    const std::size_t was = FirstOf(had, name);
    if (was == std::string_view::npos) {
      changes.push_back({std::string(name), std::nullopt, std::string(string)});
    } else if (before[was] != string) {
      changes.push_back({std::string(name), std::string(before[was]), std::string(string)});
    }
  }
  for (std::size_t at = 0; at < before.size(); ++at) {
    const std::string_view string = before[at];
    const std::string_view name = string.substr(0, string.find('='));
    // A name that after still has was dealt with by the first loop, so what is left here was
    // removed.
    if (FirstOf(has, name) != std::string_view::npos || FirstOf(had, name) != at) continue;
    changes.push_back({std::string(name), std::string(string), {}});
  }
  return changes;
}

}  // namespace

std::vector<std::string> BlockStrings(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> strings;
  for (std::string_view string : BlockViews(bytes)) strings.emplace_back(string);
  return strings;
}

std::vector<VariableChange> CompareStrings(const std::vector<std::string>& before,
                                           const std::vector<std::string>& after) {
  // The views point into the two arguments, which live through the call; the changes returned hold
  // copies.
  return CompareViews(std::vector<std::string_view>(before.begin(), before.end()),
                      std::vector<std::string_view>(after.begin(), after.end()));
}

// Sets the starting point for the next Look without reporting a difference from the earlier copy.
void EnvWatch::Reset(std::span<const std::uint8_t> block, std::uint32_t count) {
  copy_.assign(block.begin(), block.end());
  count_ = count;
}

std::vector<VariableChange> EnvWatch::Look(std::span<const std::uint8_t> block, std::uint32_t count,
                                           bool& counterMoved) {
  // Set before the early return, so the caller gets it even when the block is unchanged. The test
  // is for inequality, so a counter that wraps round still counts as moved.
  counterMoved = count != count_;
  count_ = count;
  // The sizes are compared first, which keeps memcmp within both buffers.
  if (block.size() == copy_.size() && std::memcmp(block.data(), copy_.data(), copy_.size()) == 0)
    return {};
  // The comparison must come before the assign, since its views point into copy_. The result can
  // be empty although bytes differ, for instance behind the closing empty string.
  std::vector<VariableChange> changes = CompareViews(BlockViews(copy_), BlockViews(block));
  copy_.assign(block.begin(), block.end());
  return changes;
}

// An empty frontend marks the command given at start-up. The kind Other leaves the switch for the
// last return.
std::string WhoChanged(const ChangeSource& source) {
  switch (source.kind) {
    case ChangeSource::Kind::CommandLine:
      if (source.frontend.empty()) return "the start-up command";
      return "a command line in the " + source.frontend;
    case ChangeSource::Kind::DdeExecute:
      return "a DDE execute of " +
             (source.program.empty() ? std::string("a program") : source.program) + " (pid " +
             std::to_string(source.pid) + ")";
    case ChangeSource::Kind::DosSession:
      return "corvane-dos (pid " + std::to_string(source.pid) + ")";
    case ChangeSource::Kind::LaunchBridge:
      return "the launch bridge";
    case ChangeSource::Kind::Undo:
      return "the undo dialog";
    case ChangeSource::Kind::Menu:
      return "the window's " + source.text;
    case ChangeSource::Kind::Startup:
      return "the start-up (Windows' environment adopted)";
    case ChangeSource::Kind::Tool:
      return source.program + " (pid " + std::to_string(source.pid) + ")";
    case ChangeSource::Kind::Other:
      break;
  }
  return "another program";
}

// Adds the command's text where WhoChanged leaves it out; the remaining kinds read the same in
// both.
std::string DescribeSource(const ChangeSource& source) {
  switch (source.kind) {
    case ChangeSource::Kind::CommandLine:
      if (source.frontend.empty()) return "the start-up command \"" + source.text + "\"";
      return "command line \"" + source.text + "\" in the " + source.frontend;
    case ChangeSource::Kind::DdeExecute:
      return "DDE execute \"" + source.text + "\" from " +
             (source.program.empty() ? std::string("a program") : source.program) + " (pid " +
             std::to_string(source.pid) + ")";
    case ChangeSource::Kind::Undo:
      return source.text + " in the undo dialog";
    default:
      return WhoChanged(source);
  }
}

const ChangeEntry& ChangeLog::Add(std::int64_t time, ChangeSource source,
                                  std::vector<VariableChange> changes) {
  // The number comes from next_, not from the size, so it stays the same when older entries go.
  // After 257 calls entries 2 to 257 are kept and dropped_ is 1. The reference returned holds
  // until its own entry is dropped, at the 256th later call.
  entries_.push_back({next_++, time, std::move(source), std::move(changes)});
  if (entries_.size() > kChangeLogKept) {
    entries_.pop_front();
    ++dropped_;
  }
  return entries_.back();
}

std::string DiffText(const std::vector<std::string>& snapshot, const std::vector<std::string>& now,
                     const ChangeLog* log) {
  std::string out;
  std::vector<VariableChange> changes = CompareStrings(snapshot, now);
  // Compares end states, so a variable changed and then set back does not appear, however many log
  // entries it has.
  if (changes.empty()) return "  no difference\n";
  for (const VariableChange& change : changes) {
    // Names the latest entry that touched the variable, whatever that entry did to it.
    std::string by = DoneBy(log, [&](const VariableChange& c) { return c.name == change.name; });
    if (!change.before) {
      out += "  added " + *change.after + by + "\n";
    } else if (!change.after) {
      out += "  removed " + *change.before + by + "\n";
    } else {
      out += "  changed " + *change.before + " -> " + *change.after + by + "\n";
    }
    if (!EqualsIgnoringCase(change.name, kPathName)) continue;
    // A PATH missing on one side counts as an empty list, so the other side's directories are all
    // added or all removed. If just letter case or empty pieces differ, no directory lines follow.
    PathDiff path = ComparePaths(Directories(change.before), Directories(change.after));
    auto isPath = [&](const VariableChange& c) { return c.name == change.name; };
    for (const std::string& dir : path.added)
      out += "    added " + dir +
             DoneBy(log,
                    [&](const VariableChange& c) {
                      // Looks for the latest step in which this directory's count rose, so entries
                      // that changed other parts of PATH are passed over.
                      return isPath(c) &&
                             Count(Directories(c.after), dir) > Count(Directories(c.before), dir);
                    }) +
             "\n";
    for (const std::string& dir : path.removed)
      out += "    removed " + dir +
             DoneBy(log,
                    [&](const VariableChange& c) {
                      return isPath(c) &&
                             Count(Directories(c.before), dir) > Count(Directories(c.after), dir);
                    }) +
             "\n";
    for (const std::string& dir : path.moved)
      out += "    moved " + dir +
             DoneBy(log,
                    [&](const VariableChange& c) {
                      if (!isPath(c)) return false;
                      // The move is worked out again for the logged step alone. A directory that
                      // moved against the snapshot gets no number when no kept step lists it as
                      // moved.
                      PathDiff step = ComparePaths(Directories(c.before), Directories(c.after));
                      return Contains(step.moved, dir);
                    }) +
             "\n";
  }
  return out;
}

std::string ChangesText(const ChangeLog& log, const std::vector<std::string>& snapshot,
                        const std::vector<std::string>& now) {
  // The total is the kept entries plus the dropped ones: 256 kept and 1 dropped give 257.
  std::string out =
      "Changes since start-up: " + std::to_string(log.entries().size() + log.dropped()) + " (" +
      std::to_string(log.dropped()) + " oldest no longer kept)\n";
  for (const ChangeEntry& entry : log.entries()) {
    out += "#" + std::to_string(entry.number) + " " + ClockTime(entry.time) + " " +
           DescribeSource(entry.source) + "\n";
    for (const VariableChange& change : entry.changes)
      out += "  " + Shown(change.before) + " -> " + Shown(change.after) + "\n";
  }
  // The log is passed on so that the numbers in the diff refer to the entries listed above it.
  out += "Difference from start-up:\n" + DiffText(snapshot, now, &log);
  return out;
}

}  // namespace corvane
