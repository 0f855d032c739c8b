#include "platform/help/HelpFile.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr std::string_view kTopicMark = "## ";
constexpr char kCommentMark = ';';

// The text without the blank lines at its end.
void TrimTrailingLines(std::string& text) {
  while (text.ends_with("\r\n\r\n")) text.resize(text.size() - 2);
  if (text == "\r\n") text.clear();
}

}  // namespace

const HelpTopic* HelpFile::Find(std::string_view title) const {
  for (const HelpTopic& topic : topics)
    if (EqualsIgnoringCase(topic.title, title)) return &topic;
  return nullptr;
}

Result<HelpFile> ReadHelpFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{"cannot open " + file.string()};
  std::string bytes;
  bytes.resize(kHelpFileLimit + 1);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return Error{"cannot read " + file.string()};
  if (bytes.size() > kHelpFileLimit)
    return Error{file.string() + " is larger than the help window reads"};

  HelpFile help;
  std::istringstream lines(bytes);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.ends_with('\r')) line.pop_back();
    if (line.starts_with(kCommentMark)) continue;
    if (line.starts_with(kTopicMark)) {
      if (!help.topics.empty()) TrimTrailingLines(help.topics.back().text);
      help.topics.push_back({line.substr(kTopicMark.size()), {}});
      continue;
    }
    if (help.topics.empty()) continue;  // nothing belongs to no topic
    help.topics.back().text.append(line).append("\r\n");
  }
  if (help.topics.empty()) return Error{file.string() + " holds no help topic"};
  TrimTrailingLines(help.topics.back().text);
  return help;
}

}  // namespace corvane
