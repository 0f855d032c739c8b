#include "app/RecoveryJournal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "env/TaskEnvSwitch.h"
#include "platform/dos/AtomicReplace.h"
#include "platform/machine/GuestBytes.h"
#include "platform/machine/GuestMcb.h"
#include "platform/machine/GuestPsp.h"
#include "platform/machine/GuestThhook.h"
#include "platform/machine/Kernel.h"
#include "platform/machine/MachineHeader.h"
#include "platform/machine/SelectorTable.h"
#include "platform/ports/Frontend.h"
#include "platform/text/Format.h"

namespace corvane {
namespace {

// Offsets in the file (see the header).
constexpr std::size_t kMagic = 0x00;
constexpr std::size_t kFormatVersion = 0x08;
constexpr std::size_t kHeaderSizeField = 0x0A;
constexpr std::size_t kCapacity = 0x0C;
constexpr std::size_t kMasterSegment = 0x0E;
constexpr std::size_t kMasterSelector = 0x10;
constexpr std::size_t kTopPdb = 0x12;
constexpr std::size_t kWindowsEnvSelector = 0x14;
constexpr std::size_t kFlags = 0x16;
constexpr std::size_t kWin386Address = 0x18;
constexpr std::size_t kWin386Saved = 0x1C;
constexpr std::size_t kReserved = 0x1E;
static_assert(kReserved + 2 == RecoveryJournal::kHeaderSize);
static_assert(kMagic + kJournalMagic.size() == kFormatVersion);

constexpr uint16_t kFlagWin386 = 0x0001;
// WIN386's word lies in its PSP, right behind the PSP's MCB.
constexpr uint32_t kPspEnvironmentFromMcb = McbView::kSize + PspView::kEnvironment;

std::string Hex(uint32_t value, int digits) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%0*X", digits, static_cast<unsigned>(value));
  return std::string(text.data());
}

std::string Number(uint32_t value) {
  return std::to_string(value);
}

// A selector of this program for one access, freed when it goes.
class ScratchSelector {
 public:
  ScratchSelector(Kernel& kernel, uint32_t base, uint32_t limit) : kernel_(kernel) {
    selector_ = kernel.AllocSelector(0);
    if (selector_ != 0 && (kernel.SetSelectorBase(selector_, base) == 0 ||
                           !kernel.SetSelectorLimit(selector_, limit))) {
      kernel.FreeSelector(selector_);
      selector_ = 0;
    }
  }
  ~ScratchSelector() {
    if (selector_ != 0) kernel_.FreeSelector(selector_);
  }
  ScratchSelector(const ScratchSelector&) = delete;
  ScratchSelector& operator=(const ScratchSelector&) = delete;

  uint16_t selector() const { return selector_; }

 private:
  Kernel& kernel_;
  uint16_t selector_ = 0;
};

bool IsMcbSignature(uint8_t signature) {
  return signature == kMcbMiddle || signature == kMcbLast;
}

bool IsLdtSelector(uint16_t selector) {
  return selector != 0 && (selector & SelectorTable::kSelectorBits) == SelectorTable::kSelectorBits;
}

// The master block: its MCB, its size, and that it is still the
// environment of the program that owns it.
std::optional<std::string> MasterMismatch(std::span<uint8_t> megabyte,
                                          const JournalRecord& record) {
  if (record.capacity < static_cast<uint16_t>(kMinMasterCapacity) || record.capacity % 16 != 0) {
    return "its capacity of " + Number(record.capacity) + " bytes is no master block's size";
  }
  const uint32_t start = ParagraphAddress(record.masterSegment);
  if (record.masterSegment == 0 || start + record.capacity > megabyte.size()) {
    return "its master block at paragraph " + Hex(record.masterSegment, 4) +
           " lies outside the first megabyte";
  }
  const auto mcb = McbView::At(megabyte, record.masterSegment - 1u);
  if (!mcb || !IsMcbSignature(mcb->signature())) {
    return "no memory control block stands before its master block at paragraph " +
           Hex(record.masterSegment, 4);
  }
  if (uint32_t{mcb->size()} * 16 != record.capacity) {
    return "the master block at paragraph " + Hex(record.masterSegment, 4) + " holds " +
           Number(uint32_t{mcb->size()} * 16) + " bytes, the journal says " +
           Number(record.capacity);
  }
  const auto psp =
      mcb->owner() != 0 ? PspView::At(megabyte, ParagraphAddress(mcb->owner())) : std::nullopt;
  if (!psp || psp->environment() != record.masterSegment) {
    return "the block at paragraph " + Hex(record.masterSegment, 4) +
           " is no longer the environment of the program that owns it";
  }
  return std::nullopt;
}

// WIN386's word: a PSP's environment word, holding the master block's
// paragraph (switched) or its own environment (not yet switched).
std::optional<std::string> Win386Mismatch(std::span<uint8_t> megabyte,
                                          const JournalRecord& record) {
  if (!record.win386EnvAddress) return std::nullopt;
  const uint32_t address = *record.win386EnvAddress;
  const std::string where = Hex(address, 5);
  if (address < kPspEnvironmentFromMcb || (address - kPspEnvironmentFromMcb) % 16 != 0 ||
      uint64_t{address} + 2 > megabyte.size()) {
    return "WIN386's environment word at " + where + " is no PSP's environment word";
  }
  const uint32_t mcbParagraph = (address - kPspEnvironmentFromMcb) / 16;
  const auto mcb = McbView::At(megabyte, mcbParagraph);
  if (!mcb || !IsMcbSignature(mcb->signature()) || mcb->owner() != mcbParagraph + 1) {
    return "no program's PSP holds WIN386's environment word at " + where;
  }
  const uint16_t now = Read16le(megabyte, address);
  if (now != record.masterSegment && now != record.win386SavedEnv) {
    return "WIN386's environment word holds " + Hex(now, 4) + ", neither the master block " +
           Hex(record.masterSegment, 4) + " nor its own environment " +
           Hex(record.win386SavedEnv, 4);
  }
  return std::nullopt;
}

// Windows' top PDB and environment: the top PDB is still the one THHOOK
// names, and it names the dead run's master block or Windows' environment.
std::optional<std::string> WindowsMismatch(Kernel& kernel, const JournalRecord& record) {
  if (!IsLdtSelector(record.masterSelector) || record.masterSelector == record.windowsEnvSelector) {
    return "its master selector " + Hex(record.masterSelector, 4) + " is no selector of a run";
  }
  const uint16_t module = kernel.GetModuleHandle("KERNEL");
  const uint32_t thhook = module != 0 ? kernel.GetProcAddress(module, "THHOOK") : 0;
  const auto topPdb = thhook != 0 ? kernel.ReadWord(static_cast<uint16_t>(thhook >> 16),
                                                    (thhook & 0xFFFF) + ThhookView::kTopPdb)
                                  : std::nullopt;
  if (!topPdb || *topPdb != record.topPdb) {
    return "Windows' top PDB is " + (topPdb ? Hex(*topPdb, 4) : std::string("not known")) +
           ", the journal names " + Hex(record.topPdb, 4);
  }
  const auto environment = kernel.ReadWord(record.topPdb, PspView::kEnvironment);
  if (!environment) return "the top PDB " + Hex(record.topPdb, 4) + " cannot be read";
  if (*environment != record.masterSelector && *environment != record.windowsEnvSelector) {
    return "the top PDB's environment word holds " + Hex(*environment, 4) +
           ", neither the master selector " + Hex(record.masterSelector, 4) +
           " nor Windows' environment " + Hex(record.windowsEnvSelector, 4);
  }
  const auto base = kernel.GetSelectorBase(record.windowsEnvSelector);
  if (!base || !kernel.Bytes(record.windowsEnvSelector, 0, 2)) {
    return "Windows' environment selector " + Hex(record.windowsEnvSelector, 4) +
           " is not in the descriptor table or lies outside memory";
  }
  if (*base == ParagraphAddress(record.masterSegment)) {
    return "Windows' environment selector " + Hex(record.windowsEnvSelector, 4) +
           " names the master block itself";
  }
  return std::nullopt;
}

}  // namespace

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

uint32_t RecoveryJournal::Checksum(std::span<const uint8_t> bytes) {
  // CRC-32 (the reflected polynomial EDB88320h), bit by bit: a journal is
  // read once per start.
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string RecoveryJournal::Encode(const JournalRecord& record) {
  std::vector<uint8_t> bytes(kHeaderSize + record.snapshot.size() + kChecksumSize, 0);
  std::span<uint8_t> all(bytes);
  std::copy(kJournalMagic.begin(), kJournalMagic.end(), bytes.begin() + kMagic);
  Write16le(all, kFormatVersion, kJournalFormatVersion);
  Write16le(all, kHeaderSizeField, static_cast<uint16_t>(kHeaderSize));
  Write16le(all, kCapacity, static_cast<uint16_t>(record.snapshot.size()));
  Write16le(all, kMasterSegment, record.masterSegment);
  Write16le(all, kMasterSelector, record.masterSelector);
  Write16le(all, kTopPdb, record.topPdb);
  Write16le(all, kWindowsEnvSelector, record.windowsEnvSelector);
  if (record.win386EnvAddress) {
    Write16le(all, kFlags, kFlagWin386);
    Write32le(all, kWin386Address, *record.win386EnvAddress);
    Write16le(all, kWin386Saved, record.win386SavedEnv);
  }
  std::copy(record.snapshot.begin(), record.snapshot.end(), bytes.begin() + kHeaderSize);
  const std::size_t checksumAt = bytes.size() - kChecksumSize;
  Write32le(all, checksumAt, Checksum(all.first(checksumAt)));
  return std::string(bytes.begin(), bytes.end());
}

MachineResult<JournalRecord> RecoveryJournal::Decode(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize + kChecksumSize) {
    return MachineError{"it is too short (" + Number(static_cast<uint32_t>(bytes.size())) +
                        " bytes)"};
  }
  if (!std::equal(kJournalMagic.begin(), kJournalMagic.end(), bytes.begin() + kMagic)) {
    return MachineError{"it is no recovery journal (its magic is wrong)"};
  }
  const uint16_t version = Read16le(bytes, kFormatVersion);
  if (version != kJournalFormatVersion) {
    return MachineError{"its format version is " + Number(version) + ", this Corvane reads " +
                        Number(kJournalFormatVersion)};
  }
  if (Read16le(bytes, kHeaderSizeField) != kHeaderSize) {
    return MachineError{"its header size is " + Number(Read16le(bytes, kHeaderSizeField)) +
                        ", not " + Number(kHeaderSize)};
  }
  const uint16_t capacity = Read16le(bytes, kCapacity);
  const std::size_t expected = kHeaderSize + capacity + kChecksumSize;
  if (bytes.size() != expected) {
    return MachineError{"it holds " + Number(static_cast<uint32_t>(bytes.size())) +
                        " bytes, its header announces " + Number(static_cast<uint32_t>(expected))};
  }
  const std::size_t checksumAt = expected - kChecksumSize;
  if (Read32le(bytes, checksumAt) != Checksum(bytes.first(checksumAt))) {
    return MachineError{"its checksum does not match its contents"};
  }
  const uint16_t flags = Read16le(bytes, kFlags);
  if ((flags & ~kFlagWin386) != 0 || Read16le(bytes, kReserved) != 0) {
    return MachineError{"it holds flags this Corvane does not know"};
  }
  JournalRecord record;
  record.capacity = capacity;
  record.masterSegment = Read16le(bytes, kMasterSegment);
  record.masterSelector = Read16le(bytes, kMasterSelector);
  record.topPdb = Read16le(bytes, kTopPdb);
  record.windowsEnvSelector = Read16le(bytes, kWindowsEnvSelector);
  if ((flags & kFlagWin386) != 0) {
    record.win386EnvAddress = Read32le(bytes, kWin386Address);
    record.win386SavedEnv = Read16le(bytes, kWin386Saved);
  } else if (Read32le(bytes, kWin386Address) != 0 || Read16le(bytes, kWin386Saved) != 0) {
    return MachineError{"it names WIN386's environment word without its flag"};
  }
  record.snapshot.assign(bytes.begin() + kHeaderSize, bytes.begin() + checksumAt);
  return record;
}

std::optional<std::string> RecoveryJournal::Mismatch(Kernel& kernel, const JournalRecord& record) {
  if (record.snapshot.size() != record.capacity) {
    return std::string("its snapshot does not have the master block's capacity");
  }
  ScratchSelector first(kernel, 0, kFirstMegabyte - 1);
  const auto megabyte =
      first.selector() != 0 ? kernel.Bytes(first.selector(), 0, kFirstMegabyte) : std::nullopt;
  if (!megabyte) return std::string("the machine's first megabyte cannot be read");
  if (auto wrong = MasterMismatch(*megabyte, record)) return wrong;
  if (auto wrong = Win386Mismatch(*megabyte, record)) return wrong;
  return WindowsMismatch(kernel, record);
}

bool RecoveryJournal::Undo(Kernel& kernel, Frontend& frontend, const JournalRecord& record) {
  ScratchSelector master(kernel, ParagraphAddress(record.masterSegment),
                         record.capacity > 0 ? record.capacity - 1u : 0u);
  const auto masterBytes =
      master.selector() != 0 ? kernel.Bytes(master.selector(), 0, record.capacity) : std::nullopt;
  if (!masterBytes || record.snapshot.size() != record.capacity) return false;

  MasterEnvLocation off;
  off.found = true;
  off.topPdb = record.topPdb;
  off.windowsEnvSelector = record.windowsEnvSelector;
  std::optional<ScratchSelector> win386;
  if (record.win386EnvAddress) {
    win386.emplace(kernel, *record.win386EnvAddress, 1);
    if (win386->selector() == 0) return false;
    off.win386EnvWord = FarAddress{win386->selector(), 0};
    off.win386SavedEnv = record.win386SavedEnv;
  }
  // As a quit does: everybody back first, then the start-up bytes.
  SwitchEnvironmentOff(kernel, frontend, off);
  std::copy(record.snapshot.begin(), record.snapshot.end(), masterBytes->begin());
  return true;
}

MachineResult<MachineDone> RecoveryJournal::Write(const JournalRecord& record) const {
  const std::string bytes = Encode(record);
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
  std::vector<uint8_t> bytes(kMaxFileSize + 1);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    return MachineError{std::string("it cannot be read (") + std::strerror(readError) + ")"};
  }
  if (got > kMaxFileSize) return MachineError{std::string("it is too long")};
  bytes.resize(got);
  MachineResult<JournalRecord> record = Decode(bytes);
  if (!record) return MachineError{record.error()};
  return std::optional<JournalRecord>(std::move(record).value());
}

bool RecoveryJournal::Remove() const {
  std::error_code error;
  std::filesystem::remove(file_, error);
  return !error;
}

RecoveryJournal::Recovery RecoveryJournal::Recover(Kernel& kernel, Frontend& frontend,
                                                   std::string& error) const {
  auto refuse = [&](const std::string& what) {
    error = FormatUnbounded(kJournalRefusedText, {file_.string(), what});
    return Recovery::Refused;
  };
  MachineResult<std::optional<JournalRecord>> read = Read();
  if (!read) return refuse(read.error());
  if (!read.value()) return Recovery::Nothing;
  const JournalRecord& record = *read.value();
  if (auto wrong = Mismatch(kernel, record)) return refuse(*wrong);
  if (!Undo(kernel, frontend, record)) return refuse("no selector can be had to put it back");
  return Recovery::Recovered;
}

}  // namespace corvane
