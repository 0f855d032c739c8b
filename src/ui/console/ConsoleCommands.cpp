#include "ui/console/ConsoleCommands.h"

#include <algorithm>

#include "platform/text/AsciiCase.h"
#include "platform/text/Blanks.h"

namespace corvane {
namespace {

// The column the help texts begin in, after "  " and the name.
constexpr std::size_t kHelpNameWidth = 8;

}  // namespace

void ConsoleCommands::Add(std::string_view name, std::string_view help, Action action,
                          bool takesArguments) {
  entries_.push_back({std::string(name), std::string(help), std::move(action), takesArguments});
}

bool ConsoleCommands::Run(UserActions& host, RunView& run, std::string_view line) const {
  std::string_view text = TrimBlanks(line);
  std::size_t nameEnd = std::min(text.find_first_of(kBlanks), text.size());
  std::string_view name = text.substr(0, nameEnd);
  std::string_view arguments = TrimBlanks(text.substr(nameEnd));
  for (const Entry& entry : entries_) {
    if (!EqualsIgnoringCase(entry.name, name)) continue;
    if (!arguments.empty() && !entry.takesArguments) return false;
    entry.action(host, run, arguments);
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
