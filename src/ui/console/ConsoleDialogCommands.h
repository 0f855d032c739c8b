#pragma once
// The console's ':' commands for what the dialogs do: undo, run again and
// restore from the undo history, show and change the settings with the
// Settings dialog's checks and store, the file actions, the About box's
// texts and the help file's topics.

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

class RunView;
class UserActions;

constexpr std::string_view kConsoleDialogHelp =
    "  :undo N     Do Undo of entry N of the history (1 is the newest)\n"
    "  :again N    Do Previous: run the command of entry N again\n"
    "  :restore    Restore Original: PATH as Corvane found it at start-up\n"
    "  :settings   show the settings; :settings KEY=VALUE ... changes them as the Settings\n"
    "              dialog does (keys: directory, editor, undo, startup normal|min|hidden,\n"
    "              autowin insert|add|replace|off, style dos|list|columns, validity,\n"
    "              redundancy, lowercase, noexitwarning on|off)\n"
    "  :open FILE ACTION   the Open action on FILE: add, insert, remove, replace or edit\n"
    "  :save FILE  save the path (SET mode: the environment) to FILE\n"
    "  :about      the About box\n"
    "  :contents [TOPIC]   the help file's contents, or one of its topics\n";
constexpr std::string_view kConsoleNoEntry = "Give the number of an entry (:undo lists them).";
constexpr std::string_view kConsoleBadSetting = "Unknown setting or value: ";
constexpr std::string_view kConsoleBadAction =
    "Give a file and one of add, insert, remove, replace, edit.";
constexpr std::string_view kConsoleNoTopic = "No such topic: ";

// Whether the command runs a command line (its status figures follow).
bool RunsACommand(std::string_view command);

class ConsoleDialogCommands {
 public:
  using Output = std::function<void(std::string_view)>;
  using Shown = std::function<std::string(std::string_view)>;

  ConsoleDialogCommands(Output out, Shown shown) : out_(std::move(out)), shown_(std::move(shown)) {}

  // Carries out the command (lower case, its argument as typed) if it is
  // one of these; false when it is not (":undo" without a number lists the
  // history, the console's own).
  bool Run(UserActions& host, RunView& run, std::string_view command, std::string_view argument);

 private:
  void ShowSettings(UserActions& host);
  void ChangeSettings(UserActions& host, std::string_view argument);
  void Contents(UserActions& host, std::string_view topic);

  Output out_;
  Shown shown_;
};

}  // namespace corvane
