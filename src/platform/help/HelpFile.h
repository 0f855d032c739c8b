#pragma once
// The help file our WinHelp shows: a text file of topics. A line "## Title"
// starts a topic; the lines up to the next such line are its text, kept as
// written; lines beginning with ';' are comments. The first topic is the
// contents.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace corvane {

// A help file larger than this is refused rather than read.
constexpr std::size_t kHelpFileLimit = 1 << 20;

struct HelpTopic {
  std::string title;
  std::string text;  // lines ended by "\r\n", as an edit control shows them
};

struct HelpFile {
  std::vector<HelpTopic> topics;
  // The topic of that title (compared without regard to case), or none.
  const HelpTopic* Find(std::string_view title) const;
};

// An error when the file cannot be read or holds no topic.
Result<HelpFile> ReadHelpFile(const std::filesystem::path& file);

}  // namespace corvane
