#include "app/RecoveryJournal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "app/JournalCheck.h"
#include "app/JournalUndo.h"
#include "platform/dos/AtomicReplace.h"
#include "platform/machine/Kernel.h"
#include "platform/text/Format.h"

namespace corvane {

RecoveryJournal::RecoveryJournal(const std::filesystem::path& machineFolder)
    : file_(machineFolder / kRecoveryJournalName) {}

MachineResult<JournalRecord> RecoveryJournal::Describe(const Kernel& kernel,
                                                       const MasterEnvLocation& location,
                                                       std::span<const uint8_t> snapshot) {
  if (!location.found) return MachineError{"no master block was found"};
  JournalRecord record;
  record.capacity = static_cast<uint16_t>(location.capacity);
  if (snapshot.size() != record.capacity) {
    return MachineError{"the snapshot does not have the master block's capacity"};
  }
  record.masterSegment = location.masterSegment;
  record.masterSelector = location.masterSelector;
  record.topPdb = location.topPdb;
  record.windowsEnvSelector = location.windowsEnvSelector;
  if (location.win386EnvWord) {
    const auto base = kernel.GetSelectorBase(location.win386EnvWord->selector);
    if (!base) return MachineError{"WIN386's environment word has no address"};
    record.win386EnvAddress = *base + location.win386EnvWord->offset;
    record.win386SavedEnv = location.win386SavedEnv;
  }
  record.snapshot.assign(snapshot.begin(), snapshot.end());
  return record;
}

MachineResult<MachineDone> RecoveryJournal::Write(const JournalRecord& record) const {
  const std::string bytes = JournalFormat::Encode(record);
  std::filesystem::path target = file_;
  std::filesystem::path temporary;
  std::FILE* file = nullptr;
  int error = BeginReplacement(target, temporary, file);
  if (error == 0) error = WriteReplacement(file, bytes);
  if (error == 0) {
    error = FinishReplacement(target, temporary, file);
  } else {
    AbandonReplacement(temporary, file);
  }
  if (error != 0) {
    return MachineError{
        FormatUnbounded(kJournalNotWrittenText, {file_.string(), std::strerror(error)})};
  }
  return MachineDone{};
}

MachineResult<std::optional<JournalRecord>> RecoveryJournal::Read() const {
  std::FILE* file = std::fopen(file_.c_str(), "rb");
  if (!file) {
    if (errno == ENOENT) return std::optional<JournalRecord>();
    return MachineError{std::string("it cannot be opened (") + std::strerror(errno) + ")"};
  }
  // One byte more than the largest journal tells a file that is too long.
  std::vector<uint8_t> bytes(JournalFormat::kMaxFileSize + 1);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    return MachineError{std::string("it cannot be read (") + std::strerror(readError) + ")"};
  }
  if (got > JournalFormat::kMaxFileSize) return MachineError{std::string("it is too long")};
  bytes.resize(got);
  MachineResult<JournalRecord> record = JournalFormat::Decode(bytes);
  if (!record) return MachineError{record.error()};
  return std::optional<JournalRecord>(std::move(record).value());
}

bool RecoveryJournal::Remove() const {
  std::error_code error;
  std::filesystem::remove(file_, error);
  return !error;
}

StartupResult<RecoveryJournal::Recovery> RecoveryJournal::Recover(Kernel& kernel,
                                                                  Frontend& frontend) const {
  auto refuse = [&](const std::string& what) {
    return StartupError{FormatUnbounded(kJournalRefusedText, {file_.string(), what})};
  };
  MachineResult<std::optional<JournalRecord>> read = Read();
  if (!read) return refuse(read.error());
  if (!read.value()) return Recovery::Nothing;
  const JournalRecord& record = *read.value();
  if (auto wrong = JournalMismatch(kernel, record)) return refuse(*wrong);
  if (!UndoJournal(kernel, frontend, record)) return refuse("no selector can be had to put it back");
  return Recovery::Recovered;
}

}  // namespace corvane
