#pragma once
// The console's own commands, the lines that begin with ':', as a table: a
// command is added in one place with its name, its line in :help and what
// it does. Names are matched without regard to case; a command that takes
// no arguments does not match a line that gives some.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/frontend/RunView.h"
#include "ui/frontend/UserActions.h"

namespace corvane {

class ConsoleCommands {
 public:
  // arguments: the rest of the line after the name, without its blanks.
  using Action = std::function<void(UserActions& host, RunView& run, std::string_view arguments)>;

  // name with its ':' (":mode"); help as :help shows it after the name.
  void Add(std::string_view name, std::string_view help, Action action,
           bool takesArguments = false);
  // Runs the command of a line (blanks around it allowed); false when no
  // command of the table takes it.
  bool Run(UserActions& host, RunView& run, std::string_view line) const;
  // One line per command, in the order added: "  :mode   click ...".
  std::string HelpText() const;
  // The names that begin with prefix, in the order added.
  std::vector<std::string> NamesStartingWith(std::string_view prefix) const;

 private:
  struct Entry {
    std::string name;
    std::string help;
    Action action;
    bool takesArguments = false;
  };
  std::vector<Entry> entries_;
};

}  // namespace corvane
