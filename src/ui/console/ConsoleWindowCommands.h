#pragma once
// The console's ':' commands that reach into the main window: its buttons,
// its keys, the variable list of SET mode and the activation, each carried
// out as the user's input through the window layer (UserInput), so that a
// disabled button says so instead of acting.

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

class RunView;
class UserActions;

constexpr std::string_view kConsoleWindowHelp =
    "  :del        button 2001: Del Redundant (PATH), Del Variable of the selected line (SET);\n"
    "              Alt+R\n"
    "  :invalid    button 2002, Del Invalid (PATH mode only); Alt+I\n"
    "  :list       the variable list (SET mode), numbered, the selected line marked '>'\n"
    "  :select N   select line N of the variable list\n"
    "  :pick       Enter on the selected line: it goes into the command edit box\n"
    "  :edit       show what the command edit box holds\n"
    "  :run        Enter in the command edit box: run what it holds\n"
    "  :clear      Escape in the command edit box: empty it\n"
    "  :activate   the main window becomes active again (PATH: reruns the edit box,\n"
    "              SET: refills the list)\n"
    "  :key KEY... keys at the window: a letter, alt+LETTER, F10, MENU (Alt alone), LEFT,\n"
    "              RIGHT, UP, DOWN, RETURN, ESCAPE, TAB; the open menu is shown\n";
constexpr std::string_view kConsoleNoWindow = "The main window is not there.";
constexpr std::string_view kConsoleNotAvailable = "Not available: ";
// Why, in the words of what the person can do about it.
constexpr std::string_view kConsoleListInSetMode =
    "the variable list is shown in SET mode; :mode switches";
constexpr std::string_view kConsoleInvalidInPathMode =
    "Del Invalid works in PATH mode only; :mode switches";
constexpr std::string_view kConsoleListEmpty = "the variable list is empty";
constexpr std::string_view kConsoleWindowHidden =
    "the window is hidden (/HIDE); /UNHIDE shows it again";
constexpr std::string_view kConsoleWindowMinimized =
    "the window is minimized (/MIN); /MAX restores it";

class ConsoleWindowCommands {
 public:
  // out writes text to the terminal; shown turns DOS text into what the
  // terminal may show.
  using Output = std::function<void(std::string_view)>;
  using Shown = std::function<std::string(std::string_view)>;

  ConsoleWindowCommands(Output out, Shown shown) : out_(std::move(out)), shown_(std::move(shown)) {}

  // Carries out the command (lower case, without its argument) if it is one
  // of these; false when it is not.
  bool Run(UserActions& host, std::string_view command, std::string_view argument);
  // The variable list, numbered from 1, the selected line marked.
  void ShowList(UserActions& host);
  // The menu bar and its open menu while menu mode is on, the highlighted
  // items in brackets.
  void ShowMenu(UserActions& host);

 private:
  Output out_;
  Shown shown_;
};

}  // namespace corvane
