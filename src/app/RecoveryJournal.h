#pragma once
// The recovery journal: a file in the machine folder that exists while a run
// has the machine switched to the master block. It is written (atomically,
// and synced) after the snapshot is taken and before the master block
// receives Windows' environment, and removed once the run has put things
// back. A journal found at start-up therefore means that the last run died
// while switched (SIGKILL, a crash, a power cut of the host): the machine
// then names the dead run's master block as Windows' own environment, and a
// locate would take that for the real thing. The journal holds what is
// needed to undo the switch and the adopt, and the next start does so
// before it locates anything.
//
// File layout (little-endian):
//   00h  8 bytes  magic "CORVJRNL"
//   08h  word     format version, 1
//   0Ah  word     header size, 20h
//   0Ch  word     capacity of the master block in bytes (the snapshot's length)
//   0Eh  word     masterSegment: the master block's paragraph
//   10h  word     masterSelector: the run's selector for it, which the top
//                 PDB and the tasks name while the run is switched on
//   12h  word     topPdb: Windows' top PDB
//   14h  word     windowsEnvSelector: the top PDB's word 2Ch as found
//   16h  word     flags: bit 0 set when WIN386's PSP was found
//   18h  dword    linear address of WIN386's PSP word 2Ch (0 without it)
//   1Ch  word     that word's value as found (0 without it)
//   1Eh  word     0
//   20h           the snapshot: the master block's bytes as found
//   then dword    CRC-32 of every byte before it
//
// The tasks are not listed: switching off gives every task in the task list
// Windows' own environment, as the switch itself does.
//
// A journal is never trusted blindly: its format is checked, then every field
// against the machine (the master block's MCB and size, WIN386's PSP, the
// top PDB named by THHOOK, the selectors and the words they hold now). One
// that fails is refused with what is wrong and left in place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "env/MasterEnvLocator.h"
#include "platform/machine/MachineResult.h"

namespace corvane {

class Frontend;
class Kernel;

constexpr std::string_view kRecoveryJournalName = "corvane.journal";
constexpr std::string_view kJournalMagic = "CORVJRNL";
constexpr uint16_t kJournalFormatVersion = 1;

// Shown once, in a box without owner, after a dead run has been undone.
constexpr std::string_view kRecoveredText =
    "Corvane did not end properly last time. The environment of that run has been put back as "
    "it was before it started.";
constexpr std::string_view kRecoveredCaption = "Corvane";
// Start-up failures of the journal; %s are the file and what is wrong.
constexpr std::string_view kJournalRefusedText =
    "The recovery journal %s cannot be used: %s. Nothing was changed. Look at the file and "
    "remove it to start without putting the last run's environment back.";
constexpr std::string_view kJournalNotWrittenText =
    "Cannot write the recovery journal %s: %s; nothing was changed.";

struct JournalRecord {
  uint16_t capacity = 0;
  uint16_t masterSegment = 0;
  uint16_t masterSelector = 0;
  uint16_t topPdb = 0;
  uint16_t windowsEnvSelector = 0;
  std::optional<uint32_t> win386EnvAddress;  // linear
  uint16_t win386SavedEnv = 0;
  std::vector<uint8_t> snapshot;  // capacity bytes

  bool operator==(const JournalRecord&) const = default;
};

class RecoveryJournal {
 public:
  enum class Recovery {
    Nothing,    // no journal: the last run ended properly
    Recovered,  // the dead run was undone; the caller syncs the image and removes the journal
    Refused,    // the journal is damaged or does not fit the machine; nothing changed
  };

  static constexpr std::size_t kHeaderSize = 0x20;
  static constexpr std::size_t kChecksumSize = 4;
  static constexpr std::size_t kMaxFileSize = kHeaderSize + 0xFFFF + kChecksumSize;

  explicit RecoveryJournal(const std::filesystem::path& machineFolder);

  const std::filesystem::path& file() const { return file_; }

  // The record of a run about to switch on: the locate's findings and the
  // snapshot just taken (capacity bytes).
  static MachineResult<JournalRecord> Describe(const Kernel& kernel,
                                               const MasterEnvLocation& location,
                                               std::span<const uint8_t> snapshot);
  static std::string Encode(const JournalRecord& record);
  // The CRC-32 that ends a journal, over every byte before it.
  static uint32_t Checksum(std::span<const uint8_t> bytes);
  // What is wrong with the bytes of a journal file, or the record.
  static MachineResult<JournalRecord> Decode(std::span<const uint8_t> bytes);
  // What in the record does not fit the machine as it is now, or none.
  static std::optional<std::string> Mismatch(Kernel& kernel, const JournalRecord& record);
  // Switches off with the record's values (WIN386's word, the top PDB, every
  // task) and copies the snapshot back into the master block. The record
  // must have passed Mismatch. False when a selector for the writes cannot
  // be had; nothing is written then.
  static bool Undo(Kernel& kernel, Frontend& frontend, const JournalRecord& record);

  // Replaces the journal file atomically; the error names the file.
  MachineResult<MachineDone> Write(const JournalRecord& record) const;
  // The journal's record; none when there is no journal file.
  MachineResult<std::optional<JournalRecord>> Read() const;
  // Removes the journal file; true when it is gone (or was never there).
  bool Remove() const;

  // The start-up step: undoes a dead run from its journal. After Refused,
  // error holds the whole message for the user and the file stays as it is.
  Recovery Recover(Kernel& kernel, Frontend& frontend, std::string& error) const;

 private:
  std::filesystem::path file_;
};

}  // namespace corvane
