#pragma once
// One side of an undo history entry: what running it again does. A command
// line goes through the interpreter as typed text; the value of a variable
// and an edit of a directory list are put back directly, byte for byte,
// without splitting, upper-casing or checking anything again.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// The variable a command line edits unless "/ENV=" names another.
constexpr std::string_view kDefaultTarget = "PATH";

// What the history shows for a variable that is to be removed: the replace
// argument that empties the path, whose store removes the variable.
constexpr std::string_view kNoPathInverse = "=";

// A variable's value; none: the variable is absent.
struct VariableValue {
  std::string name;
  std::optional<std::string> value;

  bool operator==(const VariableValue&) const = default;
};

// One stretch of a directory list that an edit changed, seen from the list
// after the edit: where it stands (behind the directory anchor, or at the
// start when there is none; index as a fallback), the directories standing
// there now and those that stood there before.
struct ListHunk {
  std::optional<std::string> anchor;
  std::size_t index = 0;
  std::vector<std::string> current;
  std::vector<std::string> previous;

  bool operator==(const ListHunk&) const = default;
};

struct UndoAction {
  enum class Kind {
    CommandLine,  // text is run as a PATH-mode command line
    Values,       // each variable of values gets its value back
    ListEdit,     // the hunks turn target's list back, each in its place
  };

  Kind kind = Kind::CommandLine;
  // What the history shows (and, for a command line, what runs).
  std::string text;
  std::string target = std::string(kDefaultTarget);
  std::vector<VariableValue> values;
  std::vector<ListHunk> hunks;
};

// The argument of a command line on target, as a line of its own: a target
// other than PATH comes first as "/ENV=NAME ".
UndoAction CommandLineAction(std::string_view argument, std::string_view target);
// Puts these values back, in order.
UndoAction ValuesAction(std::vector<VariableValue> values);
// Turns the list after back into the list before (directory texts in list
// order), touching only the stretches that differ.
UndoAction ListEditAction(std::string_view target, const std::vector<std::string>& before,
                          const std::vector<std::string>& after);

// The same from the hunks that turn the list back.
UndoAction ListEditAction(std::string_view target, std::vector<ListHunk> hunks);

// How many items two lists share at their start, and then at their end.
template <class List>
std::pair<std::size_t, std::size_t> CommonEnds(const List& before, const List& after) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
    ++prefix;
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  return {prefix, suffix};
}

// The hunks that turn after back into before.
std::vector<ListHunk> DiffLists(const std::vector<std::string>& before,
                                const std::vector<std::string>& after);
// The hunks that turn the stretch is back into was, where both stand behind
// the same prefix directories (the last of them prefixAnchor, none when
// prefix is 0) and before the same directories to the end.
std::vector<ListHunk> DiffStretch(std::optional<std::string> prefixAnchor, std::size_t prefix,
                                  const std::vector<std::string>& was,
                                  const std::vector<std::string>& is);
// Where the hunk stands in list exactly as it was recorded: its current
// directories behind its anchor (at the start when it has none); none
// when they stand there no more.
std::optional<std::size_t> AnchoredPlace(const std::vector<std::string>& list,
                                         const ListHunk& hunk);
// The hunk put back at that place.
void PutHunkBack(std::vector<std::string>& list, std::size_t at, const ListHunk& hunk);
// Whether every hunk, in order, finds its anchored place.
bool HunksFit(std::vector<std::string> list, const std::vector<ListHunk>& hunks);
// Applies hunks to a list in order; a hunk whose directories are no longer
// there is left out. Whether anything changed.
bool ApplyHunks(std::vector<std::string>& list, const std::vector<ListHunk>& hunks);

}  // namespace corvane
