// Whole environments kept in .env files: load, remove the listed variables,
// save; and clearing the master block.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "env/EnvironmentBatch.h"
#include "env/EnvironmentBlock.h"
#include "env/NoRoom.h"
#include "platform/dos/TextFile.h"
#include "platform/ports/EnginePorts.h"
#include "platform/text/Format.h"
#include "setmode/SetMode.h"
#include "settings/SettingsStore.h"

namespace corvane {
namespace {

constexpr std::string_view kCannotRead = "\nERROR: Cannot read from %s.\n";
constexpr std::string_view kBadFormat = "Cannot read this .env file. File format is bad.";
constexpr std::string_view kVariableSet = "\nVariable Set : %s";
constexpr std::string_view kVariableRemoved = "\nVariable removed : %s";
constexpr std::string_view kSaveFailed = "\nEnvironment Save Failed. Cannot write to %s.\n";
constexpr std::string_view kSaved = "\nCurrent Environment Saved.";
constexpr std::string_view kCleared = "\nCurrent Environment Cleared.";
constexpr std::string_view kLeftAsItWas = "\nThe environment was left as it was.";
constexpr std::string_view kWillNotLoadBack = "\nWarning: %s will not load back whole.";

// A line is read into a 2048-byte buffer: at most 2047 characters at a time.
constexpr std::size_t kLineRoom = 2047;

// Names from a file are used exactly as written: LowerCase reads "ON" for
// the length of one set or removal, then its previous text is back. The
// master block must read its name rule from these same settings.
class LowerCaseOnForOneCall {
 public:
  explicit LowerCaseOnForOneCall(SettingsStore& settings)
      : settings_(settings), kept_(std::exchange(settings.lowerCase, "ON")) {}
  ~LowerCaseOnForOneCall() { settings_.lowerCase = std::move(kept_); }
  LowerCaseOnForOneCall(const LowerCaseOnForOneCall&) = delete;
  LowerCaseOnForOneCall& operator=(const LowerCaseOnForOneCall&) = delete;

 private:
  SettingsStore& settings_;
  std::string kept_;
};

// The entry of a line: its first word, from the first character that is not
// white space up to the first blank or line feed. None for a blank line.
std::optional<std::string> EntryOf(std::string_view line) {
  std::size_t start = SkipBlanks(line);
  if (start == line.size()) return std::nullopt;
  std::size_t end = line.find_first_of(" \n", start);
  if (end == std::string_view::npos) end = line.size();
  return std::string(line.substr(start, end - start));
}

// Printable ASCII other than the blank.
bool EntryIsWellFormed(std::string_view entry) {
  for (char c : entry) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E) return false;
  }
  return true;
}

// The entries of a .env file, up to its end or up to its first bad line.
struct EnvFileEntries {
  uint16_t code = ENV_DONE;
  std::vector<std::string> entries;
};

EnvFileEntries ReadEntries(EnvContext& env, std::string_view fileName) {
  EnvFileEntries read;
  std::optional<DosTextReader> reader = DosTextReader::Open(env.dos, fileName);
  if (!reader) {
    read.code = ENV_CANNOT_OPEN;
    return read;
  }
  std::string line;
  while (reader->ReadLine(line, kLineRoom)) {
    std::optional<std::string> entry = EntryOf(line);
    if (!entry) continue;
    if (!EntryIsWellFormed(*entry)) {
      read.code = ENV_BAD_FORMAT;
      return read;
    }
    read.entries.push_back(std::move(*entry));
  }
  // A read error part-way is no end of file: the rest was never read.
  if (reader->Failed()) read.code = ENV_CANNOT_OPEN;
  return read;
}

void ReportReadFailure(EnvContext& env, uint16_t code, std::string_view fileName) {
  if (code == ENV_BAD_FORMAT) {
    env.frontend.AppendError(Wsprintf(kBadFormat, {}));
  } else if (code == ENV_CANNOT_OPEN) {
    env.frontend.AppendError(Wsprintf(kCannotRead, {fileName}));
  }
}

// One entry set with its name as written.
uint16_t SetEntry(EnvironmentBatch& batch, SettingsStore& settings, std::string entry) {
  LowerCaseOnForOneCall asWritten(settings);
  return batch.SetVariable(entry);
}

enum class EntryAction { Set, Remove };

uint16_t ApplyEnvFile(EnvContext& env, std::string_view fileName, EntryAction action) {
  EnvFileEntries read = ReadEntries(env, fileName);
  bool noRoomReported = false;
  EnvironmentBatch batch(env.master);
  for (std::string& entry : read.entries) {
    if (action == EntryAction::Remove) {
      {
        LowerCaseOnForOneCall asWritten(env.settings);
        std::string name = entry;
        batch.RemoveVariable(name);
      }
      env.frontend.Append(Wsprintf(kVariableRemoved, {entry}));
      continue;
    }
    const uint16_t code = SetEntry(batch, env.settings, entry);
    // Only what was set is listed as set. A line without a usable '=' gets
    // the bad-syntax message; the first entry refused for lack of room gets
    // the no-room warning (once per file: a full block would otherwise ask
    // for one box per line). The load goes on either way, since a later,
    // shorter entry may still fit.
    if (code == ENV_DONE) {
      env.frontend.Append(Wsprintf(kVariableSet, {entry}));
    } else if (code == ENV_BAD_SYNTAX) {
      env.frontend.AppendError(Wsprintf(kBadSyntaxMessage, {}));
    } else if (!noRoomReported) {
      ReportNoRoom(env.frontend);
      batch.Forget();  // others may have written the block while the box waited
      noRoomReported = true;
    }
  }
  // The entries before a bad line stay set.
  ReportReadFailure(env, read.code, fileName);
  return read.code;
}

// Empties the block but for COMSPEC, which is kept whole, whatever its
// length.
void ClearKeepingComspec(EnvironmentBlock& block) {
  std::string name = "COMSPEC";
  std::optional<std::string> comspec;
  if (std::optional<uint16_t> at = block.FindVariable(name))
    comspec = std::string(block.StringAt(*at));
  block.Clear();
  if (comspec) block.SetVariable(*comspec);
}

// What a .env load of this string would not give back whole: a byte it
// refuses or cuts at, or a line longer than it reads at a time.
bool LoadsBackWhole(std::string_view text) {
  return text.size() <= kLineRoom && EntryIsWellFormed(text);
}

std::string_view NameOf(std::string_view text) {
  const std::size_t separator = text.find('=', 1);
  return separator == std::string_view::npos ? text : text.substr(0, separator);
}

}  // namespace

uint16_t LoadEnvFile(EnvContext& env, std::string_view fileName) {
  return ApplyEnvFile(env, fileName, EntryAction::Set);
}

uint16_t RemoveEnvFileVariables(EnvContext& env, std::string_view fileName) {
  return ApplyEnvFile(env, fileName, EntryAction::Remove);
}

// The file is written in full or not at all: the writer puts it in place
// only on Commit, so a failure leaves the old file as it was.
void SaveEnvFile(EnvContext& env, std::string_view fileName) {
  // An empty name names no file.
  std::optional<DosTextWriter> writer;
  if (!fileName.empty()) writer = DosTextWriter::Create(env.dos, fileName);
  bool written = writer.has_value();
  if (written) {
    for (const std::string& text : env.master.Strings()) {
      if (!writer->Write(text) || !writer->Write("\n")) {
        written = false;
        break;
      }
    }
    written = written && writer->Commit();
  }
  if (!written) {
    env.frontend.AppendError(Wsprintf(kSaveFailed, {fileName}));
    return;
  }
  env.frontend.Append(Wsprintf(kSaved, {}));
  // The file holds every string as it is; those a load would cut or refuse
  // are named.
  bool warned = false;
  for (const std::string& text : env.master.Strings()) {
    if (LoadsBackWhole(text)) continue;
    env.frontend.Append(Wsprintf(kWillNotLoadBack, {NameOf(text)}));
    warned = true;
  }
  if (warned) env.frontend.MessageBeep(Beep::Standard);
}

void ClearEnvironment(EnvContext& env) {
  ClearKeepingComspec(env.master);
  env.frontend.Append(Wsprintf(kCleared, {}));
}

// The whole file is read and tried on a copy of the block first: only when
// every entry of it can be set is the block cleared and loaded.
uint16_t ReplaceEnvironment(EnvContext& env, std::string_view fileName) {
  EnvFileEntries read = ReadEntries(env, fileName);
  uint16_t code = read.code;
  std::span<uint8_t> bytes = env.master.Bytes();
  std::vector<uint8_t> trialBytes(bytes.begin(), bytes.end());
  if (code == ENV_DONE) {
    EnvironmentBlock trial(trialBytes, env.settings);
    ClearKeepingComspec(trial);
    EnvironmentBatch batch(trial);
    for (const std::string& entry : read.entries) {
      code = SetEntry(batch, env.settings, entry);
      if (code != ENV_DONE) break;
    }
  }
  switch (code) {
    case ENV_DONE:
      break;
    case ENV_NO_ROOM:
      ReportNoRoom(env.frontend);
      env.frontend.Append(Wsprintf(kLeftAsItWas, {}));
      return code;
    case ENV_BAD_SYNTAX:
      env.frontend.AppendError(Wsprintf(kBadSyntaxMessage, {}));
      env.frontend.Append(Wsprintf(kLeftAsItWas, {}));
      return code;
    default:
      ReportReadFailure(env, code, fileName);
      env.frontend.Append(Wsprintf(kLeftAsItWas, {}));
      return code;
  }
  std::copy(trialBytes.begin(), trialBytes.end(), bytes.begin());
  env.frontend.Append(Wsprintf(kCleared, {}));
  for (const std::string& entry : read.entries)
    env.frontend.Append(Wsprintf(kVariableSet, {entry}));
  return ENV_DONE;
}

}  // namespace corvane
