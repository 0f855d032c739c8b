#pragma once
// DOS wildcard rules on 8.3 names: a pattern and a name are compared in their
// 11-character directory form (name padded to 8, extension to 3, with blanks),
// where "?" matches any character or a blank and "*" fills the rest of its
// part with "?". A pattern without a dot whose name holds "*" matches any
// extension ("*" and "W*" as "*.*" and "W*.*"); without a dot and "*" it
// matches only names without extension.

#include <array>
#include <optional>
#include <string_view>

namespace corvane {

class DosWildcard {
 public:
  // The pattern of the last component of a search; none for a text that is
  // no pattern DOS could take (empty, a second dot, a forbidden character).
  static std::optional<DosWildcard> Parse(std::string_view pattern);

  // Whether a DOS name (as presented: 8.3, ".", "..") matches.
  bool Matches(std::string_view dosName) const;

  static bool HasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
  }

 private:
  using Form = std::array<char, 11>;
  static std::optional<Form> DirectoryForm(std::string_view name, bool pattern);
  Form form_{};
};

}  // namespace corvane
