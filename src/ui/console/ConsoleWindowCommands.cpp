/*
 * Turns typed console commands into input for the main window's controls and prints the outcome as
 * text. Run recognises the command, gets the window from the host and hands clicks, keys and
 * selections to a UserInput on that window's system. Each step leaves its outcome in one result,
 * and a failure is reported once, at the end, with a reason worded for the person at the terminal.
 * Text read from the window goes through shown_ before out_ prints it. ShowList and ShowMenu only
 * read the window's state.
 */
#include "ui/console/ConsoleWindowCommands.h"

#include <charconv>

#include "platform/text/AsciiCase.h"
#include "ui/frontend/RunView.h"
#include "ui/frontend/UserActions.h"
#include "ui/main/MainWindow.h"
#include "ui/window/KeyNames.h"
#include "ui/window/ListBoxControl.h"
#include "ui/window/UserInput.h"

namespace corvane {
namespace {

// For an argument of :select that is not a whole number; a number outside the list gets the text
// of LineOfList.
constexpr std::string_view kNoLine = "Give the number of a line of the list (:list shows them).";
constexpr std::string_view kEmptyList = "(The variable list is empty.)\n";
constexpr std::string_view kNoKey =
    "Give keys: a letter, alt+LETTER, or a key name (F10, MENU, LEFT, RIGHT, UP, DOWN, RETURN, "
    "ESCAPE, TAB), alt+ before a key name holding Alt.";

// One key of :key at the control: a character (with alt+ as Alt held) or a
// key by its name.
InputResult GiveKey(UserInput& input, HWND control, std::string_view word) {
  bool alt = false;
  // A bare "alt+" is not taken as a prefix, so the word is never emptied. The prefix counts in
  // lower case only, while key names are accepted in either case.
  if (word.size() > 4 && word.substr(0, 4) == "alt+") {
    alt = true;
    word.remove_prefix(4);
  }
  // Tested before the names, so a single character is passed on as typed, in its own case: "alt+f"
  // arrives as 'f' with Alt held.
  if (word.size() == 1) return input.Char(control, word[0], alt);
  if (std::optional<WPARAM> key = VirtualKeyNamed(UpperAscii(word))) {
    KeyModifiers modifiers;
    modifiers.alt = alt;
    return input.KeyStroke(control, *key, modifiers);
  }
  return Error{std::string(kNoKey)};
}

// Why a control takes no input, said as what the person can do about it
// (the window layer's own reason names the control by its id); the
// window layer's reason where none of these is the cause.
std::string WhyNotReachable(MainWindow& main, HWND control, std::string reason) {
  WindowSystem& windows = main.windows();
  // The order matters: a window that is gone cannot be asked further, and a hidden or minimized
  // main window is named before the control's own state, since it has to be dealt with first.
  if (!windows.IsWindow(control)) return reason;
  if (!windows.IsWindowVisible(main.hwnd())) return std::string(kConsoleWindowHidden);
  if (windows.IsIconic(main.hwnd())) return std::string(kConsoleWindowMinimized);
  if (control == main.variableList() && !windows.IsWindowVisible(control))
    return std::string(kConsoleListInSetMode);
  if (windows.GetId(control) == ID_BUTTON_INVALID && !windows.IsWindowEnabled(control))
    return std::string(kConsoleInvalidInPathMode);
  return reason;
}

// The line of the list that :select N names is there: done, or what the
// person is told.
InputResult LineOfList(const ListBoxModel& list, int number) {
  const std::size_t lines = list.lines().size();
  // Without this case the message below would offer lines "1 to 0".
  if (lines == 0) return Error{std::string(kConsoleListEmpty)};
  // The lower bound is tested before the cast, which would turn a negative number into a huge
  // unsigned one.
  if (number >= 1 && static_cast<std::size_t>(number) <= lines) return Done{};
  return Error{"the variable list has no line " + std::to_string(number) + "; its lines are 1 to " +
               std::to_string(lines) + " (:list shows them)"};
}

}  // namespace

void ConsoleWindowCommands::ShowList(UserActions& host) {
  MainWindow* main = host.Window();
  if (!main) return out_(std::string(kConsoleNoWindow) + "\n");
  auto* list = main->windows().ModelOf<ListBoxModel>(main->variableList());
  if (!list || list->lines().empty()) return out_(kEmptyList);
  std::string text;
  int number = 1;
  for (const std::string& line : list->lines()) {
    // The number shown is one ahead of the index: with index 2 selected, the third line reads ">
    // 3. " and its text. The increment must stay after this comparison.
    text.append(number - 1 == list->selected() ? "> " : "  ");
    text.append(std::to_string(number++)).append(". ").append(shown_(line)).append("\n");
  }
  out_(text);
}

void ConsoleWindowCommands::ShowMenu(UserActions& host) {
  MainWindow* main = host.Window();
  if (!main) return;
  const MenuMode& mode = main->windows().menuMode();
  const Menu* bar = main->windows().GetMenu(main->hwnd());
  // Silent when no menu is in use, because :key calls this after every run of keys.
  if (!mode.active() || !bar || mode.state().bar < 0) return;
  // The bar with its highlighted title in brackets, then the open menu's
  // items, the highlighted one in brackets.
  auto shown = [&](const MenuItem& item, bool lit) {
    std::string text = IsSeparator(item) ? std::string("-") : shown_(item.text);
    return lit ? "[" + text + "]" : text;
  };
  std::string line = "  Menu:";
  for (std::size_t i = 0; i < bar->items.size(); ++i)
    line += " " + shown(bar->items[i], static_cast<int>(i) == mode.state().bar);
  out_(line + "\n");
  if (const MenuItem* popup = mode.OpenPopup()) {
    std::string items = "   ";
    for (std::size_t i = 0; i < popup->items.size(); ++i)
      items += " " + shown(popup->items[i], static_cast<int>(i) == mode.state().item);
    out_(items + "\n");
  }
}

// The result tells whether the command belongs here, not whether it worked: a known command that
// fails, or finds no window, has printed its message and still returns true.
bool ConsoleWindowCommands::Run(UserActions& host, std::string_view command,
                                std::string_view argument) {
  static constexpr std::string_view kCommands[] = {":del",      ":invalid", ":list", ":select",
                                                   ":pick",     ":edit",    ":run",  ":clear",
                                                   ":activate", ":key"};
  bool known = false;
  for (std::string_view name : kCommands) known = known || name == command;
  if (!known) return false;
  MainWindow* main = host.Window();
  if (!main) {
    out_(std::string(kConsoleNoWindow) + "\n");
    return true;
  }
  WindowSystem& windows = main->windows();
  UserInput input(windows);
  // Starts as success, so commands that only show something pass the failure report below.
  InputResult given = Done{};
  if (command == ":del" || command == ":invalid") {
    int id = command == ":del" ? ID_BUTTON_DELETE : ID_BUTTON_INVALID;
    given = input.Click(windows.FindDescendant(main->hwnd(), id));
  } else if (command == ":list") {
    ShowList(host);
  } else if (command == ":select") {
    int number = 0;
    auto [end, failed] =
        std::from_chars(argument.data(), argument.data() + argument.size(), number);
    auto* list = windows.ModelOf<ListBoxModel>(main->variableList());
    // The whole argument must be used up: "3x" stops at the 'x' and is refused, as are an empty
    // argument and a number too large for int. "-1" parses and is left to LineOfList.
    if (failed != std::errc() || end != argument.data() + argument.size()) {
      given = Error{std::string(kNoLine)};
    } else {
      // Asked before the number is checked, so that a list out of reach is reported as such and
      // not as a wrong line.
      given = input.CheckReachable(main->variableList());
    }
    if (given && list) given = LineOfList(*list, number);
    // Lines are typed from 1 and selected from 0: ":select 3" selects index 2.
    if (given) given = input.Select(main->variableList(), number - 1);
    if (given) ShowList(host);
  } else if (command == ":pick") {
    given = input.KeyStroke(main->variableList(), VK_RETURN);
    if (given) out_("  " + shown_(windows.GetWindowText(main->commandEdit())) + "\n");
  } else if (command == ":edit") {
    out_("  " + shown_(windows.GetWindowText(main->commandEdit())) + "\n");
  } else if (command == ":run") {
    given = input.KeyStroke(main->commandEdit(), VK_RETURN);
  } else if (command == ":clear") {
    given = input.KeyStroke(main->commandEdit(), VK_ESCAPE);
  } else if (command == ":activate") {
    given = input.Activate(main->hwnd());
  } else if (command == ":key") {
    // At the control with the focus, the command edit box when the focus
    // is not in the main window.
    HWND focus = windows.GetFocus();
    // Chosen once for the whole command, so every key of the argument goes to this control even if
    // an earlier one moves the focus.
    HWND control = focus && windows.TopLevelOf(focus) == main->hwnd() && focus != main->hwnd()
                       ? focus
                       : main->commandEdit();
    if (argument.empty()) given = Error{std::string(kNoKey)};
    std::size_t at = 0;
    // Stops at the first key refused; those before it have already taken effect. With "alt+f
    // DOWN" the words are 0 to 5 and 7 to 11; the second space gives an empty word at 6, which is
    // skipped.
    while (given && at < argument.size()) {
      std::size_t end = argument.find(' ', at);
      if (end == std::string_view::npos) end = argument.size();
      if (end > at) given = GiveKey(input, control, argument.substr(at, end - at));
      at = end + 1;
    }
    // Shown after a failure too, since the keys before it may have opened or moved in a menu.
    ShowMenu(host);
  }
  if (!given) {
    HWND control = command == ":del"       ? windows.FindDescendant(main->hwnd(), ID_BUTTON_DELETE)
                   : command == ":invalid" ? windows.FindDescendant(main->hwnd(), ID_BUTTON_INVALID)
                   : command == ":select" || command == ":pick" ? main->variableList()
                   : command == ":activate"                     ? main->hwnd()
                                                                : main->commandEdit();
    // If the control can take input, the cause lies elsewhere, such as a wrong line number, and
    // the error stands as it is. Otherwise the reason is reworded from the window's state.
    if (input.CheckReachable(control)) {
      out_(std::string(kConsoleNotAvailable) + given.error() + "\n");
    } else {
      out_(std::string(kConsoleNotAvailable) + WhyNotReachable(*main, control, given.error()) +
           "\n");
    }
  }
  return true;
}

}  // namespace corvane
