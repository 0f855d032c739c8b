/*
 * Runs a DOS program in DOSBox by way of a private temporary folder and reads back what the run
 * left there. Prepare fills the folder with a configuration and a small drive holding a batch
 * file; the configuration mounts the drives and starts the batch, which sets the environment,
 * lists it, runs the program and records its errorlevel. Command and ChildEnvironment describe the
 * process to start. Errorlevel, Output and Compare read the batch's files, so they have something
 * to tell only after the run, and only while the session lives, since its destructor removes the
 * folder.
 */
#include "platform/dosbox/DosBoxSession.h"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "platform/exec/HostProgram.h"
#include "platform/text/AsciiCase.h"

namespace corvane {

namespace {

// Prepare names its folders with this prefix, and RemoveFolder leaves alone any folder without it.
constexpr std::string_view kFolderPrefix = "corvane-dos-";
constexpr std::string_view kConfigName = "dosbox.conf";
constexpr std::string_view kHomeName = "home";
constexpr std::string_view kDriveName = "drive";
constexpr std::string_view kBatchName = "SESSION.BAT";
constexpr std::string_view kEnvironmentName = "ENV.TXT";
constexpr std::string_view kOutputName = "OUT.TXT";
constexpr std::string_view kResultName = "RESULT.TXT";
constexpr std::string_view kComspecName = "COMSPEC";
constexpr std::string_view kPathName = "PATH";
// What DOSBox 0.74 puts into its shell's environment on its own; removed
// where the meant environment lacks them.
constexpr std::string_view kDosBoxOwnVariables[] = {"PATH", "COMSPEC", "BLASTER", "ULTRASND",
                                                    "ULTRADIR"};
// Used by Compare only, to explain a lost variable; Prepare writes longer values all the same.
constexpr std::size_t kDosBoxValueRoom = 1022;  // longer values are cut or lost
constexpr std::size_t kShownValue = 40;         // of a changed value in a message
constexpr int kHighestErrorlevel = 255;
constexpr std::string_view kBatchSyntax = "%|<>";
// Never written into a batch line: DOSBox's shell would redirect or pipe.
constexpr std::string_view kRedirections = "|<>";
// 1Ah counts as a line end here because it ends a DOS text file: the rest of the batch would go
// unread.
constexpr std::string_view kLineEnds = "\r\n\x1a";

// Quiet, small and fast: no sound devices, no serial ports, all the cycles.
constexpr std::string_view kConfigBody =
    "[sdl]\n"
    "fullscreen=false\n"
    "[dosbox]\n"
    "memsize=16\n"
    "[cpu]\n"
    "core=auto\n"
    "cycles=max\n"
    "[mixer]\n"
    "nosound=true\n"
    "[sblaster]\n"
    "sbtype=none\n"
    "[gus]\n"
    "gus=false\n"
    "[speaker]\n"
    "pcspeaker=false\n"
    "tandy=off\n"
    "disney=false\n"
    "[midi]\n"
    "mpu401=none\n"
    "mididevice=none\n"
    "[serial]\n"
    "serial1=disabled\n"
    "serial2=disabled\n"
    "serial3=disabled\n"
    "serial4=disabled\n"
    "[dos]\n"
    "keyboardlayout=none\n"
    "[ipx]\n"
    "ipx=false\n";

// found tells a file that cannot be opened from an empty one; the text is empty for both.
std::string ReadWhole(const std::filesystem::path& file, bool& found) {
  std::ifstream in(file, std::ios::binary);
  found = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Trimmed(std::string_view text) {
  const auto end = text.find_last_not_of(" \t\r\n");
  const auto start = text.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks leaves start at npos too, so it must return before substr.
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(start, end - start + 1));
}

std::string Shown(std::string_view value) {
  // A value of 50 characters shows its first 40, then "..." and "(50 characters)", which keeps
  // messages short.
  if (value.size() <= kShownValue) return "\"" + std::string(value) + "\"";
  return "\"" + std::string(value.substr(0, kShownValue)) + "...\" (" +
         std::to_string(value.size()) + " characters)";
}

std::string NameOf(std::string_view text) {
  return std::string(text.substr(0, text.find('=')));
}

std::string ValueOf(std::string_view text) {
  // The first "=" divides name from value, so "A=B=C" holds "B=C". Text without one is all name to
  // NameOf and has an empty value here.
  const auto equals = text.find('=');
  return equals == std::string_view::npos ? std::string() : std::string(text.substr(equals + 1));
}

bool HasAnyOf(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}

// The ladder that writes the errorlevel: DOS can only ask "at least N", so
// one test for each, highest first, each going to a line of its own. No
// test line redirects: DOSBox opens a line's redirection even when its IF
// is false.
std::string ErrorlevelLadder(char spare) {
  const std::string result = std::string(1, spare) + ":\\" + std::string(kResultName);
  std::string text;
  // Errorlevel 5 fails the tests from 255 down to 6, and the test for 5 is the first to hold.
  // Counting upwards, the test for 1 would catch every level above 0.
  for (int level = kHighestErrorlevel; level >= 1; --level) {
    text += "IF ERRORLEVEL " + std::to_string(level) + " GOTO E" + std::to_string(level) + "\r\n";
  }
  text += "GOTO E0\r\n";
  for (int level = 0; level <= kHighestErrorlevel; ++level) {
    // Each label ends with GOTO END, or the run would fall through to the next ECHO and overwrite
    // the result.
    text += ":E" + std::to_string(level) + "\r\nECHO " + std::to_string(level) + " > " + result +
            "\r\nGOTO END\r\n";
  }
  text += ":END\r\n";
  return text;
}

}  // namespace

bool HostProgramInstalled(std::string_view name) {
  return static_cast<bool>(FindHostProgram(std::string(name), HostSearchPath(), "/"));
}

std::optional<char> SpareDriveLetter(const DriveMap& drives) {
  // Z is left out because DOSBox keeps its own drive there. With Y taken by the plan the answer is
  // X; none is left only when C to Y are all in use.
  for (char letter = 'Y'; letter >= 'C'; --letter) {
    if (!drives.contains(letter)) return letter;
  }
  return std::nullopt;
}

bool IsPlainDosArgument(std::string_view argument) {
  // Prepare joins the arguments to the command line as they stand, without quoting, so one of
  // these characters would change what the line means or break it in two.
  return !HasAnyOf(argument, kBatchSyntax) && !HasAnyOf(argument, kLineEnds);
}

DosBoxSession::DosBoxSession(std::filesystem::path folder, char spare, bool window,
                             std::vector<std::string> meant)
    : folder_(std::move(folder)), spare_(spare), window_(window), meant_(std::move(meant)) {}

DosBoxSession::DosBoxSession(DosBoxSession&& other) noexcept
    : folder_(std::move(other.folder_)),
      spare_(other.spare_),
      window_(other.window_),
      meant_(std::move(other.meant_)),
      display_(std::move(other.display_)) {
  // A moved-from path need not be empty. Clearing it leaves the folder with one owner; otherwise
  // the destructor of the old object, such as Prepare's local one, would delete the folder under
  // the new session.
  other.folder_.clear();
}

DosBoxSession::~DosBoxSession() {
  std::error_code error;
  // An empty path marks a session that was moved from. The error code overload keeps a failed
  // removal from throwing out of the destructor.
  if (!folder_.empty()) std::filesystem::remove_all(folder_, error);  // made by Prepare
}

void DosBoxSession::RemoveFolder(const std::filesystem::path& folder) {
  // A folder a record names: only ever one this module made, by its name
  // and its two pieces.
  std::error_code error;
  // All three must hold before anything is deleted: the name's prefix, the configuration file and
  // the drive folder. A folder that Prepare left half filled is therefore not removed here.
  if (!folder.filename().string().starts_with(kFolderPrefix) ||
      !std::filesystem::is_regular_file(folder / kConfigName, error) ||
      !std::filesystem::is_directory(folder / kDriveName, error)) {
    return;
  }
  std::filesystem::remove_all(folder, error);
}

std::filesystem::path DosBoxSession::DriveFolder() const {
  return folder_ / kDriveName;
}

Result<DosBoxSession> DosBoxSession::Prepare(const DosBoxPlan& plan) {
  const auto spare = SpareDriveLetter(plan.drives);
  if (!spare) {
    return Error{"no drive letter is left for the session's own drive"};
  }
  std::error_code failure;
  std::string pattern =
      (std::filesystem::temp_directory_path(failure) / (std::string(kFolderPrefix) + "XXXXXX"))
          .string();
  // mkdtemp replaces the six X in place, so pattern holds the real folder's path from here on. It
  // makes the folder open to its owner alone.
  if (failure || !::mkdtemp(pattern.data())) {
    return Error{"no private folder can be made in the temporary folder"};
  }
  // The meant environment: COMSPEC names DOSBox's shell, since the
  // machine's own COMMAND.COM is a stand-in.
  std::vector<std::string> meant;
  bool hasComspec = false;
  for (const std::string& text : plan.environment) {
    if (UpperAscii(NameOf(text)) == kComspecName) {
      // The first COMSPEC keeps its spelling and its place but gets DOSBox's shell as value; later
      // ones are dropped, whatever their letter case.
      if (hasComspec) continue;
      hasComspec = true;
      meant.push_back(NameOf(text) + "=" + std::string(kDosBoxShell));
    } else {
      meant.push_back(text);
    }
  }
  if (!hasComspec)
    meant.insert(meant.begin(), std::string(kComspecName) + "=" + std::string(kDosBoxShell));
  // From here on the session owns the folder, so each error return below also removes it. It keeps
  // its own copy of meant for Compare.
  DosBoxSession session(pattern, *spare, plan.window, meant);
  std::filesystem::create_directories(session.folder_ / kHomeName, failure);
  std::filesystem::create_directories(session.DriveFolder(), failure);
  if (failure) {
    return Error{"the private folder cannot be filled"};
  }

  const std::string drive = std::string(1, *spare) + ":\\";
  std::string batch = "@ECHO OFF\r\n";
  // DOSBox's own variables the session must not have; then COMSPEC and
  // PATH first, so that a full block loses the others.
  for (std::string_view own : kDosBoxOwnVariables) {
    // Names are compared upper-cased, so a meant "Path" keeps PATH from being cleared.
    const bool kept = std::any_of(meant.begin(), meant.end(), [&](const std::string& text) {
      return UpperAscii(NameOf(text)) == own;
    });
    if (!kept) batch += "SET " + std::string(own) + "=\r\n";
  }
  // Points into meant, which must not change until the SET lines are written. COMSPEC, A and Path
  // come out as COMSPEC, Path, A: the two special names first, the others in their given order.
  std::vector<const std::string*> order;
  for (std::string_view first : {kComspecName, kPathName}) {
    for (const std::string& text : meant) {
      if (UpperAscii(NameOf(text)) == first) order.push_back(&text);
    }
  }
  for (const std::string& text : meant) {
    const std::string name = UpperAscii(NameOf(text));
    if (name != kComspecName && name != kPathName) order.push_back(&text);
  }
  for (const std::string* text : order) {
    // What is skipped here is not an error: Compare finds the variable missing and gives the
    // reason. A value with % is still written, and Compare tells what became of it.
    if (HasAnyOf(*text, kLineEnds) || HasAnyOf(ValueOf(*text), kRedirections) ||
        text->find('=') == std::string::npos) {
      continue;
    }
    batch += "SET " + *text + "\r\n";
  }
  // The listing is taken after the last SET and before the program starts, so it shows the
  // environment the program is given.
  batch += "SET > " + drive + std::string(kEnvironmentName) + "\r\n";
  const std::string& directory = plan.directory.empty() ? std::string("C:\\") : plan.directory;
  // CD does not change the current drive, so the drive comes first: "D:\GAMES" gives "D:" and then
  // "CD D:\GAMES". The directory must therefore begin with its drive letter and colon.
  batch += directory.substr(0, 2) + "\r\n";
  batch += "CD " + directory + "\r\n";
  std::string command = plan.program;
  for (const std::string& argument : plan.arguments) command += " " + argument;
  // Input from NUL ends at once, so a program that asks for a key through standard input does not
  // wait for a user who is not there.
  const std::string redirections = " < NUL > " + drive + std::string(kOutputName) + "\r\n";
  if (plan.kind == DosProgramKind::Batch) {
    // A batch file started by name from another one does not return to it, and the ladder below
    // would never run. A shell of its own brings control back.
    batch += std::string(kDosBoxShell) + " /C " + command + redirections;
  } else {
    batch += command + redirections;
  }
  // Follows the program directly, before another command can change the errorlevel.
  batch += ErrorlevelLadder(*spare);
  batch += "EXIT\r\n";

  std::string config(kConfigBody);
  config += "[autoexec]\n";
  for (const auto& [letter, host] : plan.drives) {
    // Z belongs to DOSBox, and a quote in the host path would end the quoted MOUNT argument early.
    if (letter == 'Z' || host.string().find('"') != std::string::npos) continue;
    config += "MOUNT " + std::string(1, letter) + " \"" + host.string() + "\"\n";
  }
  // With Y as the spare letter, the configuration goes on to mount the drive folder as Y, change
  // to "Y:" and start "Y:\SESSION.BAT".
  config += "MOUNT " + std::string(1, *spare) + " \"" + session.DriveFolder().string() + "\"\n";
  config += drive.substr(0, 2) + "\n";
  config += drive + std::string(kBatchName) + "\n";
  config += "EXIT\n";

  std::ofstream batchFile(session.DriveFolder() / kBatchName, std::ios::binary);
  batchFile << batch;
  std::ofstream configFile(session.folder_ / kConfigName, std::ios::binary);
  configFile << config;
  // Flushing brings out a late write error, such as a full disk, and a stream that never opened
  // fails here too. It also puts both files in place before DOSBox can be started.
  if (!batchFile.flush() || !configFile.flush()) {
    return Error{"the session's files cannot be written"};
  }
  return session;
}

std::vector<std::string> DosBoxSession::Command() const {
  return {std::string(kDosBoxProgram), "-conf", (folder_ / kConfigName).string(), "-noconsole"};
}

std::vector<std::string> DosBoxSession::ChildEnvironment() const {
  const std::string home = (folder_ / kHomeName).string();
  // With its home inside the private folder, DOSBox does not pick up the user's own configuration,
  // and what it writes there goes when the session does.
  std::vector<std::string> environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                          "XDG_DATA_HOME=" + home + "/.local/share",
                                          "XDG_CACHE_HOME=" + home + "/.cache"};
  // Sound is off in the configuration; SDL's own audio probing would still
  // reach for a sound server (and leave its folder in TMPDIR).
  environment.push_back("SDL_AUDIODRIVER=dummy");
  if (window_) {
    environment.push_back("SDL_VIDEODRIVER=x11");
    // The X server's cookie stays where the user's home has it.
    const char* authority = std::getenv("XAUTHORITY");
    const char* userHome = std::getenv("HOME");
    // An explicit XAUTHORITY wins. Otherwise the path is built from the user's real HOME, because
    // the child's HOME points into the session's folder, where X would look for the cookie in
    // vain.
    if (authority) {
      environment.push_back(std::string("XAUTHORITY=") + authority);
    } else if (userHome) {
      environment.push_back(std::string("XAUTHORITY=") + userHome + "/.Xauthority");
    }
  } else {
    environment.push_back("SDL_VIDEODRIVER=dummy");
  }
  return environment;
}

std::optional<int> DosBoxSession::Errorlevel() const {
  bool found = false;
  const std::string text = Trimmed(ReadWhole(DriveFolder() / kResultName, found));
  int level = -1;
  // The whole trimmed text must be one number: "7 " and a line end give 7, while "7x" stops early
  // and gives none. An empty or missing file gives none too, as when the batch never reached the
  // ladder.
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), level);
  if (!found || problem != std::errc{} || end != text.data() + text.size() || level < 0 ||
      level > kHighestErrorlevel) {
    return std::nullopt;
  }
  return level;
}

std::string DosBoxSession::Output() const {
  bool found = false;
  // A missing file reads as no output. The bytes come back as the program wrote them, CR LF
  // included.
  return ReadWhole(DriveFolder() / kOutputName, found);
}

std::optional<std::vector<EnvironmentLoss>> DosBoxSession::Compare() const {
  bool found = false;
  const std::string text = ReadWhole(DriveFolder() / kEnvironmentName, found);
  if (!found) return std::nullopt;
  std::map<std::string, std::string> got;  // by name, as SET printed it
  std::vector<std::string> gotOrder;
  for (std::size_t at = 0; at < text.size();) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    if (line.find('=') == std::string::npos) continue;
    // A name printed twice keeps its first place in the order and its last value.
    if (!got.contains(NameOf(line))) gotOrder.push_back(NameOf(line));
    got[NameOf(line)] = ValueOf(line);
  }

  std::vector<EnvironmentLoss> losses;
  std::vector<std::string> meantNames;
  for (const std::string& meant : meant_) {
    const std::string name = NameOf(meant);
    const std::string value = ValueOf(meant);
    const std::string upper = UpperAscii(name);
    meantNames.push_back(upper);
    // DOSBox holds names in upper case, so "Path" is looked up as "PATH"; the new spelling is
    // reported below as a change.
    const auto held = got.find(upper);
    const bool syntax = HasAnyOf(value, kBatchSyntax);
    if (held == got.end()) {
      std::string why;
      // The first reason that fits is given, so the order matters. The line end, "=" and
      // redirection tests match those by which Prepare leaves a variable out, and redirection must
      // precede the syntax test, which includes the same characters. The full environment is only
      // what remains when nothing else explains the loss.
      if (HasAnyOf(meant, kLineEnds)) {
        why = "it holds a line end, which a batch line cannot carry";
      } else if (meant.find('=') == std::string::npos) {
        why = "it is no NAME=VALUE string";
      } else if (HasAnyOf(value, kRedirections)) {
        why = "not set, since DOSBox's shell reads | < > in its value as a pipe or redirection";
      } else if (syntax) {
        why = "DOSBox reads % in its value as batch syntax";
      } else if (value.size() > kDosBoxValueRoom) {
        why = "its value is longer than DOSBox carries (" + std::to_string(kDosBoxValueRoom) +
              " characters)";
      } else if (Trimmed(value).empty()) {
        why = "its value is empty or only blanks, which DOSBox's SET removes";
      } else {
        why = "DOSBox's environment (about 1.1 KB) is full";
      }
      losses.push_back({name, "lost: " + why});
      continue;
    }
    std::vector<std::string> whys;
    if (upper != name) whys.push_back("its name was upper-cased to " + upper);
    const std::string& now = held->second;
    if (now != value) {
      std::string trimmed = value;
      // For a value of blanks alone npos + 1 is 0, and everything is erased.
      trimmed.erase(trimmed.find_last_not_of(' ') + 1);
      // Tested before the cut, since a value without its trailing blanks is also a beginning of
      // the meant one. "AB CD" held for "AB CDEF" is not that, and is reported as cut to 5
      // characters.
      if (now == trimmed) {
        whys.push_back("DOSBox stripped its trailing blanks");
      } else if (syntax) {
        whys.push_back("DOSBox read % in its value as batch syntax: it holds " + Shown(now));
      } else if (value.starts_with(now)) {
        whys.push_back("its value was cut to " + std::to_string(now.size()) + " characters");
      } else {
        whys.push_back("it holds " + Shown(now));
      }
    }
    if (whys.empty()) continue;
    std::string what = "changed: ";
    for (std::size_t i = 0; i < whys.size(); ++i) what += (i ? "; " : "") + whys[i];
    losses.push_back({name, what});
  }
  for (const std::string& name : gotOrder) {
    // What is left was printed by SET but never meant, and is listed in the order it was printed.
    if (std::find(meantNames.begin(), meantNames.end(), name) == meantNames.end()) {
      losses.push_back({name, "added by DOSBox: " + Shown(got[name])});
    }
  }
  return losses;
}

}  // namespace corvane
