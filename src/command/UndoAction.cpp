#include "command/UndoAction.h"

#include <algorithm>
#include <utility>

namespace corvane {
namespace {

using Texts = std::vector<std::string>;

std::string TargetPrefix(std::string_view target) {
  if (target == kDefaultTarget) return std::string();
  return "/ENV=" + std::string(target) + " ";
}

std::string Joined(const Texts& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(texts[i]);
  }
  return out;
}

// A gap of the larger list where the smaller one, laid into it from the
// left, has no directory: after `before` directories of the smaller one.
struct Gap {
  std::size_t before = 0;
  std::size_t start = 0;  // in the larger list
  Texts texts;
};

// Lays small into large, each directory at the first place that matches;
// none when small is no subsequence of large.
std::optional<std::vector<Gap>> Embed(const Texts& small, const Texts& large) {
  std::vector<Gap> gaps;
  std::size_t i = 0;
  for (std::size_t j = 0; j < large.size(); ++j) {
    if (i < small.size() && large[j] == small[i]) {
      ++i;
      continue;
    }
    if (gaps.empty() || gaps.back().before != i ||
        gaps.back().start + gaps.back().texts.size() != j)
      gaps.push_back({i, j, {}});
    gaps.back().texts.push_back(large[j]);
  }
  if (i != small.size()) return std::nullopt;
  return gaps;
}

// The commands of the language that do what a hunk does.
void DescribeHunk(const ListHunk& hunk, Texts& arguments) {
  if (!hunk.current.empty()) {
    if (hunk.previous.size() == 1 && hunk.current.size() == 1) {
      arguments.push_back("^-" + hunk.current.front() + "," + hunk.previous.front());
      return;
    }
    arguments.push_back("-" + Joined(hunk.current, ";"));
  }
  if (hunk.previous.empty()) return;
  if (!hunk.anchor) {
    arguments.push_back("^" + Joined(hunk.previous, ";"));
    return;
  }
  const std::string* after = &*hunk.anchor;
  for (const std::string& text : hunk.previous) {
    arguments.push_back("^+" + text + "," + *after);
    after = &text;
  }
}

bool StretchAt(const Texts& list, std::size_t at, const Texts& stretch) {
  if (at > list.size() || list.size() - at < stretch.size()) return false;
  return std::equal(stretch.begin(), stretch.end(), list.begin() + static_cast<std::ptrdiff_t>(at));
}

// Where the hunk applies to list now: behind its anchor if it can, else
// wherever its current directories are; none when they are gone.
std::optional<std::size_t> PlaceOf(const Texts& list, const ListHunk& hunk) {
  if (std::optional<std::size_t> at = AnchoredPlace(list, hunk)) return at;
  if (!hunk.current.empty()) {
    for (std::size_t at = 0; at < list.size(); ++at)
      if (StretchAt(list, at, hunk.current)) return at;
    return std::nullopt;
  }
  return std::min(hunk.index, list.size());
}

}  // namespace

std::optional<std::size_t> AnchoredPlace(const Texts& list, const ListHunk& hunk) {
  for (std::size_t at = 0; at <= list.size(); ++at) {
    const bool anchored = hunk.anchor ? at > 0 && list[at - 1] == *hunk.anchor : at == 0;
    if (anchored && StretchAt(list, at, hunk.current)) return at;
  }
  return std::nullopt;
}

void PutHunkBack(Texts& list, std::size_t at, const ListHunk& hunk) {
  const auto first = list.begin() + static_cast<std::ptrdiff_t>(at);
  list.erase(first, first + static_cast<std::ptrdiff_t>(hunk.current.size()));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), hunk.previous.begin(),
              hunk.previous.end());
}

bool HunksFit(Texts list, const std::vector<ListHunk>& hunks) {
  for (const ListHunk& hunk : hunks) {
    std::optional<std::size_t> at = AnchoredPlace(list, hunk);
    if (!at) return false;
    PutHunkBack(list, *at, hunk);
  }
  return true;
}

UndoAction CommandLineAction(std::string_view argument, std::string_view target) {
  UndoAction action;
  action.kind = UndoAction::Kind::CommandLine;
  action.target = std::string(target);
  action.text = TargetPrefix(target) + std::string(argument);
  return action;
}

UndoAction ValuesAction(std::vector<VariableValue> values) {
  UndoAction action;
  action.kind = UndoAction::Kind::Values;
  Texts parts;
  for (const VariableValue& variable : values)
    parts.push_back(TargetPrefix(variable.name) +
                    variable.value.value_or(std::string(kNoPathInverse)));
  action.text = Joined(parts, " ");
  if (!values.empty()) action.target = values.front().name;
  action.values = std::move(values);
  return action;
}

UndoAction ListEditAction(std::string_view target, const Texts& before, const Texts& after) {
  return ListEditAction(target, DiffLists(before, after));
}

UndoAction ListEditAction(std::string_view target, std::vector<ListHunk> hunks) {
  UndoAction action;
  action.kind = UndoAction::Kind::ListEdit;
  action.target = std::string(target);
  action.hunks = std::move(hunks);
  Texts arguments;
  for (const ListHunk& hunk : action.hunks) DescribeHunk(hunk, arguments);
  // An edit that changed nothing has nothing to undo.
  if (!arguments.empty()) action.text = TargetPrefix(target) + Joined(arguments, " ");
  return action;
}

std::vector<ListHunk> DiffLists(const Texts& before, const Texts& after) {
  const auto [prefix, suffix] = CommonEnds(before, after);
  const Texts was(before.begin() + static_cast<std::ptrdiff_t>(prefix),
                  before.end() - static_cast<std::ptrdiff_t>(suffix));
  const Texts is(after.begin() + static_cast<std::ptrdiff_t>(prefix),
                 after.end() - static_cast<std::ptrdiff_t>(suffix));
  std::optional<std::string> prefixAnchor;
  if (prefix > 0) prefixAnchor = after[prefix - 1];
  return DiffStretch(std::move(prefixAnchor), prefix, was, is);
}

std::vector<ListHunk> DiffStretch(std::optional<std::string> prefixAnchor, std::size_t prefix,
                                  const Texts& was, const Texts& is) {
  if (was.empty() && is.empty()) return {};
  auto anchorIn = [&](const Texts& list, std::size_t count) {
    return count > 0 ? std::optional<std::string>(list[count - 1]) : prefixAnchor;
  };

  std::vector<ListHunk> hunks;
  if (!was.empty() && !is.empty()) {
    // Directories taken out here and there: each goes back beside the
    // directory it followed.
    if (std::optional<std::vector<Gap>> gaps = Embed(is, was)) {
      for (Gap& gap : *gaps)
        hunks.push_back({anchorIn(is, gap.before), prefix + gap.before, {}, std::move(gap.texts)});
      return hunks;
    }
    // Directories put in here and there: each comes out again.
    if (std::optional<std::vector<Gap>> gaps = Embed(was, is)) {
      for (Gap& gap : *gaps)
        hunks.push_back({anchorIn(is, gap.start), prefix + gap.start, std::move(gap.texts), {}});
      return hunks;
    }
  }
  hunks.push_back({prefixAnchor, prefix, is, was});
  return hunks;
}

bool ApplyHunks(Texts& list, const std::vector<ListHunk>& hunks) {
  bool changed = false;
  for (const ListHunk& hunk : hunks) {
    std::optional<std::size_t> at = PlaceOf(list, hunk);
    if (!at) continue;
    PutHunkBack(list, *at, hunk);
    changed = changed || !hunk.current.empty() || !hunk.previous.empty();
  }
  return changed;
}

}  // namespace corvane
