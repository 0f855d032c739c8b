#pragma once
// The recovery journal's file format: the record of a run that is about to
// switch the machine to its master block, and its bytes on disk. The
// journal is kept in two slots (JournalStore.h), each copy with its own
// checksum and sequence number.
//
// File layout, format version 2 (little-endian):
//   00h  8 bytes  magic "CORVJRNL"
//   08h  word     format version, 2
//   0Ah  word     header size, 28h
//   0Ch  word     capacity of the master block in bytes (the snapshot's length)
//   0Eh  word     masterSegment: the master block's paragraph
//   10h  word     masterSelector: the run's selector for it, which the top
//                 PDB and the tasks name while the run is switched on
//   12h  word     topPdb: Windows' top PDB
//   14h  word     windowsEnvSelector: the top PDB's word 2Ch as found
//   16h  word     flags: bit 0 set when WIN386's PSP was found
//   18h  dword    linear address of WIN386's PSP word 2Ch (0 without it)
//   1Ch  word     that word's value as found (0 without it)
//   1Eh  word     which copy this is: 1 or 2
//   20h  qword    sequence number: the newer of two good copies wins
//   28h           the snapshot: the master block's bytes as found
//   then dword    CRC-32 of every byte before it
//
// Format version 1, written by the first build, is read too: its header is
// 20h bytes, it has no copy number (the word at 1Eh is 0) and no sequence
// number; it is taken as copy 1 with sequence 0.
//
// The tasks are not listed: switching off gives every task in the task list
// Windows' own environment, as the switch itself does.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/folder/MachineResult.h"

namespace corvane {

constexpr std::string_view kJournalMagic = "CORVJRNL";
constexpr uint16_t kJournalFormatVersion = 2;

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

// One copy of a journal as read from its file.
struct JournalCopy {
  JournalRecord record;
  uint16_t copy = 1;
  uint64_t sequence = 0;
};

namespace JournalFormat {

constexpr std::size_t kHeaderSize = 0x28;
constexpr std::size_t kHeaderSizeV1 = 0x20;
constexpr std::size_t kChecksumSize = 4;
constexpr std::size_t kMaxFileSize = kHeaderSize + 0xFFFF + kChecksumSize;

std::string Encode(const JournalRecord& record, uint16_t copy = 1, uint64_t sequence = 1);
// The CRC-32 that ends a journal, over every byte before it.
uint32_t Checksum(std::span<const uint8_t> bytes);
// What is wrong with the bytes of a journal file, or the copy.
MachineResult<JournalCopy> Decode(std::span<const uint8_t> bytes);

}  // namespace JournalFormat

}  // namespace corvane
