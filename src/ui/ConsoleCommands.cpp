#include "ui/ConsoleCommands.h"

#include <algorithm>

#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr std::string_view kBlanks = " \t";
// The column the help texts begin in, after "  " and the name.
constexpr std::size_t kHelpNameWidth = 8;

std::string_view Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

void ConsoleCommands::Add(std::string_view name, std::string_view help, Action action,
                          bool takesArguments) {
  entries_.push_back({std::string(name), std::string(help), std::move(action), takesArguments});
}

bool ConsoleCommands::Run(FrontendHost& host, std::string_view line) const {
  std::string_view text = Trimmed(line);
  std::size_t nameEnd = std::min(text.find_first_of(kBlanks), text.size());
  std::string_view name = text.substr(0, nameEnd);
  std::string_view arguments = Trimmed(text.substr(nameEnd));
  for (const Entry& entry : entries_) {
    if (!EqualsIgnoringCase(entry.name, name)) continue;
    if (!arguments.empty() && !entry.takesArguments) return false;
    entry.action(host, arguments);
    return true;
  }
  return false;
}

std::string ConsoleCommands::HelpText() const {
  std::string text;
  for (const Entry& entry : entries_) {
    text.append("  ").append(entry.name);
    text.append(entry.name.size() < kHelpNameWidth ? kHelpNameWidth - entry.name.size() : 1, ' ');
    text.append(entry.help).append("\n");
  }
  return text;
}

std::vector<std::string> ConsoleCommands::NamesStartingWith(std::string_view prefix) const {
  std::vector<std::string> names;
  for (const Entry& entry : entries_) {
    if (entry.name.size() >= prefix.size() &&
        EqualsIgnoringCase(std::string_view(entry.name).substr(0, prefix.size()), prefix))
      names.push_back(entry.name);
  }
  return names;
}

}  // namespace corvane
