// Whole environments kept in .env files: load, remove the listed variables,
// save; and clearing the master block.

#include <optional>
#include <string>
#include <utility>

#include "env/EnvironmentBatch.h"
#include "env/EnvironmentBlock.h"
#include "env/NoRoom.h"
#include "platform/text/Format.h"
#include "platform/ports/Frontend.h"
#include "platform/dos/TextFile.h"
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

enum class EntryAction { Set, Remove };

uint16_t ApplyEnvFile(EnvContext& env, std::string_view fileName, EntryAction action) {
  std::optional<DosTextReader> reader = DosTextReader::Open(env.dos, fileName);
  if (!reader) {
    env.frontend.AppendError(Wsprintf(kCannotRead, {fileName}));
    return ENV_CANNOT_OPEN;
  }
  bool noRoomReported = false;
  EnvironmentBatch batch(env.master);
  std::string line;
  while (reader->ReadLine(line, kLineRoom)) {
    std::optional<std::string> entry = EntryOf(line);
    if (!entry) continue;
    if (!EntryIsWellFormed(*entry)) {
      env.frontend.AppendError(Wsprintf(kBadFormat, {}));
      return ENV_BAD_FORMAT;  // the entries before this line stay
    }
    if (action == EntryAction::Remove) {
      {
        LowerCaseOnForOneCall asWritten(env.settings);
        batch.RemoveVariable(*entry);
      }
      env.frontend.Append(Wsprintf(kVariableRemoved, {*entry}));
      continue;
    }
    uint16_t code;
    {
      LowerCaseOnForOneCall asWritten(env.settings);
      code = batch.SetVariable(*entry);
    }
    // Only what was set is listed as set. A line without a usable '=' gets
    // the bad-syntax message; the first entry refused for lack of room gets
    // the no-room warning (once per file: a full block would otherwise ask
    // for one box per line). The load goes on either way, since a later,
    // shorter entry may still fit.
    if (code == ENV_DONE) {
      env.frontend.Append(Wsprintf(kVariableSet, {*entry}));
    } else if (code == ENV_BAD_SYNTAX) {
      env.frontend.AppendError(Wsprintf(kBadSyntaxMessage, {}));
    } else if (!noRoomReported) {
      ReportNoRoom(env.frontend);
      batch.Forget();  // others may have written the block while the box waited
      noRoomReported = true;
    }
  }
  // A read error part-way is no end of file: the rest was never read.
  if (reader->Failed()) {
    env.frontend.AppendError(Wsprintf(kCannotRead, {fileName}));
    return ENV_CANNOT_OPEN;
  }
  return ENV_DONE;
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
  std::optional<DosTextWriter> writer = DosTextWriter::Create(env.dos, fileName);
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
}

// COMSPEC is kept whole, whatever its length.
void ClearEnvironment(EnvContext& env) {
  std::string name = "COMSPEC";
  std::optional<std::string> comspec;
  if (std::optional<uint16_t> at = env.master.FindVariable(name))
    comspec = std::string(env.master.StringAt(*at));
  env.master.Clear();
  if (comspec) env.master.SetVariable(*comspec);
  env.frontend.Append(Wsprintf(kCleared, {}));
}

}  // namespace corvane
