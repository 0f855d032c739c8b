/*
 * Turns a journal record into the bytes of a journal file and back. Encode writes the current
 * format version, while Decode also accepts version 1; both use the same table of offsets and the
 * same checksum. Decode tests the bytes in an order in which each step makes the next one
 * possible: length, magic, version, header size, total length, checksum, and then the fields
 * themselves.
 */
#include "env/JournalFormat.h"

#include <algorithm>

#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/image/Crc32.h"

namespace corvane::JournalFormat {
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
constexpr std::size_t kCopy = 0x1E;  // 0 in format version 1
constexpr std::size_t kSequence = 0x20;
// These tie the last field of each header to its size: 1Eh + 2 is 20h, and 20h + 8 is 28h. A field
// added at the end must change the size too.
static_assert(kCopy + 2 == kHeaderSizeV1 && kSequence + 8 == kHeaderSize);
static_assert(kMagic + kJournalMagic.size() == kFormatVersion);

constexpr uint16_t kFormatVersion1 = 1;
constexpr uint16_t kFlagWin386 = 0x0001;

std::string Number(uint64_t value) {
  return std::to_string(value);
}

}  // namespace

uint32_t Checksum(std::span<const uint8_t> bytes) {
  return Crc32(bytes);
}

std::string Encode(const JournalRecord& record, uint16_t copy, uint64_t sequence) {
  // The zero fill counts: without a WIN386 address its flag and fields stay 0, and Decode refuses
  // a file where they do not.
  std::vector<uint8_t> bytes(kHeaderSize + record.snapshot.size() + kChecksumSize, 0);
  std::span<uint8_t> all(bytes);
  std::copy(kJournalMagic.begin(), kJournalMagic.end(), bytes.begin() + kMagic);
  Write16le(all, kFormatVersion, kJournalFormatVersion);
  Write16le(all, kHeaderSizeField, static_cast<uint16_t>(kHeaderSize));
  // The length comes from the snapshot, not from record.capacity, so the header agrees with the
  // bytes that follow. The field is a word: the snapshot may hold at most 65535 bytes.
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
  Write16le(all, kCopy, copy);
  // Low half first: sequence 100000002h is stored as 2 at 20h and 1 at 24h.
  Write32le(all, kSequence, static_cast<uint32_t>(sequence));
  Write32le(all, kSequence + 4, static_cast<uint32_t>(sequence >> 32));
  std::copy(record.snapshot.begin(), record.snapshot.end(), bytes.begin() + kHeaderSize);
  // With a snapshot of 512 bytes the file has 40 + 512 + 4 = 556 bytes, and the checksum at 552
  // covers everything before it.
  const std::size_t checksumAt = bytes.size() - kChecksumSize;
  Write32le(all, checksumAt, Checksum(all.first(checksumAt)));
  // The string is a plain byte container and may hold zero bytes, so its size counts, not a
  // terminator.
  return std::string(bytes.begin(), bytes.end());
}

MachineResult<JournalCopy> Decode(std::span<const uint8_t> bytes) {
  // 36 bytes cover every field up to the copy number, in either version. The sequence number lies
  // beyond that and is read only after the exact length test.
  if (bytes.size() < kHeaderSizeV1 + kChecksumSize) {
    return MachineError{"it is too short (" + Number(bytes.size()) + " bytes)"};
  }
  if (!std::equal(kJournalMagic.begin(), kJournalMagic.end(), bytes.begin() + kMagic)) {
    return MachineError{"it is no recovery journal (its magic is wrong)"};
  }
  const uint16_t version = Read16le(bytes, kFormatVersion);
  if (version != kJournalFormatVersion && version != kFormatVersion1) {
    return MachineError{"its format version is " + Number(version) + ", this Corvane reads 1 and " +
                        Number(kJournalFormatVersion)};
  }
  const std::size_t headerSize = version == kFormatVersion1 ? kHeaderSizeV1 : kHeaderSize;
  if (Read16le(bytes, kHeaderSizeField) != headerSize) {
    return MachineError{"its header size is " + Number(Read16le(bytes, kHeaderSizeField)) +
                        ", not " + Number(headerSize)};
  }
  const uint16_t capacity = Read16le(bytes, kCapacity);
  // The length must match exactly, so a file cut short and one with bytes added are both refused.
  // A version 1 file with a capacity of 512 needs 32 + 512 + 4 = 548 bytes.
  const std::size_t expected = headerSize + capacity + kChecksumSize;
  if (bytes.size() != expected) {
    return MachineError{"it holds " + Number(bytes.size()) + " bytes, its header announces " +
                        Number(expected)};
  }
  const std::size_t checksumAt = expected - kChecksumSize;
  if (Read32le(bytes, checksumAt) != Checksum(bytes.first(checksumAt))) {
    return MachineError{"its checksum does not match its contents"};
  }
  const uint16_t flags = Read16le(bytes, kFlags);
  const uint16_t copy = Read16le(bytes, kCopy);
  // An unknown flag may change what the other fields mean, so the file is refused rather than half
  // understood.
  if ((flags & ~kFlagWin386) != 0) return MachineError{"it holds flags this Corvane does not know"};
  // Version 1 must have 0 here, version 2 must have 1 or 2.
  if (version == kFormatVersion1 ? copy != 0 : copy != 1 && copy != 2) {
    return MachineError{"it calls itself copy " + Number(copy) + " of the journal"};
  }
  JournalCopy read;
  JournalRecord& record = read.record;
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
  // A version 1 file keeps the defaults, copy 1 and sequence 0, so a version 2 copy with a
  // sequence of 1 or more counts as newer. The high half is widened before the shift, since a
  // 32-bit value cannot be shifted by 32.
  if (version != kFormatVersion1) {
    read.copy = copy;
    read.sequence = Read32le(bytes, kSequence) | (uint64_t{Read32le(bytes, kSequence + 4)} << 32);
  }
  // The length test above makes this range exactly capacity bytes long, as CheckJournalFits
  // demands.
  record.snapshot.assign(bytes.begin() + static_cast<std::ptrdiff_t>(headerSize),
                         bytes.begin() + static_cast<std::ptrdiff_t>(checksumAt));
  return read;
}

}  // namespace corvane::JournalFormat
