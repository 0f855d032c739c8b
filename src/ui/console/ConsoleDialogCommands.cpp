#include "ui/console/ConsoleDialogCommands.h"

#include <charconv>
#include <optional>
#include <vector>

#include "platform/help/HelpFile.h"
#include "platform/text/AsciiCase.h"
#include "settings/SettingsStore.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/DialogCommands.h"
#include "ui/frontend/RunView.h"
#include "ui/frontend/UserActions.h"
#include "ui/main/MainWindow.h"

namespace corvane {
namespace {

constexpr std::string_view kNoDialogs = "The dialogs are not there.";

std::optional<int> Number(std::string_view text) {
  int number = 0;
  auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (failed != std::errc() || end != text.data() + text.size() || number < 1) return std::nullopt;
  return number;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while ((start = text.find_first_not_of(' ', start)) != std::string_view::npos) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

struct Choice {
  std::string_view word;
  int id;
};
constexpr Choice kStartup[] = {
    {"normal", IDC_STARTUP_NORMAL}, {"min", IDC_STARTUP_MIN}, {"hidden", IDC_STARTUP_HIDDEN}};
constexpr Choice kAutowin[] = {{"insert", IDC_AUTOWIN_INSERT},
                               {"add", IDC_AUTOWIN_ADD},
                               {"replace", IDC_AUTOWIN_REPLACE},
                               {"off", IDC_AUTOWIN_OFF}};
constexpr Choice kStyle[] = {
    {"dos", IDC_STYLE_DOS}, {"list", IDC_STYLE_LIST}, {"columns", IDC_STYLE_COLUMNS}};
constexpr Choice kActions[] = {{"add", IDC_ACTION_ADD},
                               {"insert", IDC_ACTION_INSERT},
                               {"remove", IDC_ACTION_REMOVE},
                               {"replace", IDC_ACTION_REPLACE},
                               {"edit", IDC_ACTION_EDIT}};

template <std::size_t N>
std::optional<int> Choose(const Choice (&choices)[N], std::string_view word) {
  for (const Choice& choice : choices)
    if (choice.word == word) return choice.id;
  return std::nullopt;
}

template <std::size_t N>
std::string_view NameOf(const Choice (&choices)[N], int id) {
  for (const Choice& choice : choices)
    if (choice.id == id) return choice.word;
  return "?";
}

// What an undo count typed for the setting means, when it is not plainly
// the number of commands kept: none for a plain number.
std::optional<std::string> UndoCountNote(std::string_view text, std::string_view shown) {
  const int16_t limit = UndoLimitFromText(text);
  if (text == std::to_string(limit)) return std::nullopt;
  const std::string keeps = ": Corvane keeps " + std::to_string(limit) + " commands";
  const std::size_t start = text.find_first_not_of(" \t");
  std::size_t digits = start == std::string_view::npos ? text.size() : start;
  if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
  const std::string named = text.empty() ? std::string("an empty value") : std::string(shown);
  if (digits >= text.size() || text[digits] < '0' || text[digits] > '9')
    return named + " is not a number" + keeps;
  if (UndoNumberFromText(text) < 1) return named + " is not a number above 0" + keeps;
  return named + " is read as " + std::to_string(limit) + keeps;
}

std::optional<bool> OnOff(std::string_view word) {
  if (word == "on") return true;
  if (word == "off") return false;
  return std::nullopt;
}

}  // namespace

bool RunsACommand(std::string_view command) {
  return command == ":undo" || command == ":again" || command == ":restore" || command == ":open" ||
         command == ":save";
}

bool ConsoleDialogCommands::Run(UserActions& host, RunView& run, std::string_view command,
                                std::string_view argument) {
  static constexpr std::string_view kCommands[] = {":undo", ":again", ":restore", ":settings",
                                                   ":open", ":save",  ":about",   ":contents"};
  bool known = false;
  for (std::string_view name : kCommands) known = known || name == command;
  if (!known || (command == ":undo" && argument.empty())) return false;
  DialogCommands* dialogs = host.Dialogs();
  if (!dialogs) {
    out_(std::string(kNoDialogs) + "\n");
    return true;
  }
  if (command == ":undo" || command == ":again") {
    std::optional<int> number = Number(argument);
    if (!number || static_cast<std::size_t>(*number) > run.UndoEntries().size()) {
      out_(std::string(kConsoleNoEntry) + "\n");
    } else if (command == ":undo") {
      dialogs->undo().DoUndoEntry(*number - 1);
    } else {
      dialogs->undo().DoPreviousEntry(*number - 1);
    }
  } else if (command == ":restore") {
    dialogs->undo().RestoreOriginalPath();
  } else if (command == ":settings") {
    if (argument.empty()) {
      ShowSettings(host);
    } else {
      ChangeSettings(host, argument);
    }
  } else if (command == ":open") {
    std::vector<std::string_view> words = Words(argument);
    std::optional<int> action =
        words.size() == 2 ? Choose(kActions, LowerAscii(words[1])) : std::nullopt;
    if (!action) {
      out_(std::string(kConsoleBadAction) + "\n");
    } else {
      dialogs->files().RunAction(*action, words[0]);
    }
  } else if (command == ":save") {
    if (argument.empty()) {
      out_(std::string(kConsoleBadAction) + "\n");
    } else {
      dialogs->files().SaveTo(argument);
    }
  } else if (command == ":about") {
    out_(std::string(kAboutNotice) + "\n\n" + std::string(kAboutAddress) + "\n\n" +
         std::string(kAboutContact) + "\nVersion " + std::string(kAboutVersion) + "\n");
  } else {
    Contents(host, argument);
  }
  return true;
}

void ConsoleDialogCommands::ShowSettings(UserActions& host) {
  const SettingsForm form = FormFromSettings(host.Dialogs()->settingsTarget().settings);
  auto onOff = [](bool on) { return on ? "on" : "off"; };
  std::string text;
  text.append("  directory      ").append(shown_(form.defaultDirectory)).append("\n");
  text.append("  editor         ").append(shown_(form.editor)).append("\n");
  text.append("  undo           ").append(shown_(form.undoBuffer)).append("\n");
  text.append("  startup        ").append(NameOf(kStartup, form.startup)).append("\n");
  text.append("  autowin        ").append(NameOf(kAutowin, form.autowin)).append("\n");
  text.append("  style          ").append(NameOf(kStyle, form.pathStyle)).append("\n");
  text.append("  validity       ").append(onOff(form.validity)).append("\n");
  text.append("  redundancy     ").append(onOff(form.redundancy)).append("\n");
  text.append("  lowercase      ").append(onOff(form.lowerCase)).append("\n");
  text.append("  noexitwarning  ").append(onOff(form.noExitWarning)).append("\n");
  out_(text);
}

void ConsoleDialogCommands::ChangeSettings(UserActions& host, std::string_view argument) {
  DialogCommands& dialogs = *host.Dialogs();
  SettingsForm form = FormFromSettings(dialogs.settingsTarget().settings);
  std::optional<std::string> undoNote;
  for (std::string_view word : Words(argument)) {
    const std::size_t equals = word.find('=');
    const std::string key = LowerAscii(word.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
    const std::string lower = LowerAscii(value);
    bool good = equals != std::string_view::npos;
    if (!good) {
    } else if (key == "directory") {
      form.defaultDirectory = value;
    } else if (key == "editor") {
      form.editor = value;
    } else if (key == "undo") {
      form.undoBuffer = value;
      const std::string_view stored = value.substr(0, kUndoBufferRoom);
      undoNote = UndoCountNote(stored, shown_(stored));
    } else if (key == "startup" && Choose(kStartup, lower)) {
      form.startup = *Choose(kStartup, lower);
    } else if (key == "autowin" && Choose(kAutowin, lower)) {
      form.autowin = *Choose(kAutowin, lower);
    } else if (key == "style" && Choose(kStyle, lower)) {
      form.pathStyle = *Choose(kStyle, lower);
    } else if (key == "validity" && OnOff(lower)) {
      form.validity = *OnOff(lower);
    } else if (key == "redundancy" && OnOff(lower)) {
      form.redundancy = *OnOff(lower);
    } else if (key == "lowercase" && OnOff(lower)) {
      form.lowerCase = *OnOff(lower);
    } else if (key == "noexitwarning" && OnOff(lower)) {
      form.noExitWarning = *OnOff(lower);
    } else {
      good = false;
    }
    if (!good) {
      // Nothing is stored unless every word is understood.
      out_(std::string(kConsoleBadSetting) + shown_(word) + "\n");
      return;
    }
  }
  MainWindow* main = host.Window();
  if (!main) return;
  if (StoreSettingsForm(main->windows(), main->hwnd(), form, dialogs.settingsTarget())) {
    ShowSettings(host);
    // The dialog stores the text as typed; the console says what it means.
    if (undoNote) out_(*undoNote + "\n");
  }
}

void ConsoleDialogCommands::Contents(UserActions& host, std::string_view topic) {
  const Result<HelpFile> help = ReadHelpFile(host.Dialogs()->helpFile());
  if (!help) {
    const std::string& missing = host.Dialogs()->helpFileMissing();
    out_((missing.empty() ? help.error() : missing) + "\n");
    return;
  }
  const HelpTopic* shown = topic.empty() ? &help->topics.front() : help->Find(topic);
  if (!shown) {
    out_(std::string(kConsoleNoTopic) + shown_(topic) + "\n");
    return;
  }
  std::string text = shown->title + "\n";
  for (char c : shown->text)
    if (c != '\r') text.push_back(c);
  out_(text);
}

}  // namespace corvane
