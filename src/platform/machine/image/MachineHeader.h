#pragma once
// The header of a machine's memory image: what the file holds where, and what
// KERNEL answers. A view over the header bytes at the start of the mapped
// file; every field is little-endian.
//
// Image layout (offsets in the file):
//   0             header, kMachineHeaderSize bytes (fields below, rest zero)
//   tableOffset   descriptor table: tableEntries entries of 16 bytes, the
//                 machine's one LDT (entry 0 unused; see SelectorTable.h)
//   linearOffset  linear memory, linearSize bytes: the first megabyte
//                 (interrupt table, DOS, the MCB chain, PSPs, environments)
//                 and above it Windows' global heap area [heapBase,
//                 heapBase + heapSize) with Windows' environment, the top
//                 PDB, KERNEL's data with THHOOK, and the task databases
//                 and their PDBs.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/machine/guest/GuestBytes.h"

namespace corvane {

constexpr std::string_view kMachineMagic = "CORVMACH";
constexpr uint16_t kMachineFormatVersion = 1;
constexpr uint32_t kMachineHeaderSize = 4096;
constexpr uint32_t kDescriptorSize = 16;
constexpr uint32_t kMinDescriptors = 16;
constexpr uint32_t kMaxDescriptors = 8192;
constexpr uint32_t kFirstMegabyte = 0x100000;
constexpr uint32_t kMaxLinearSize = 0x1000000;  // 16 MB

class MachineHeader {
 public:
  static constexpr std::size_t kMagic = 0x00;           // 8 bytes "CORVMACH"
  static constexpr std::size_t kFormatVersion = 0x08;   // word
  static constexpr std::size_t kHeaderSize = 0x0A;      // word
  static constexpr std::size_t kFileSize = 0x0C;        // dword
  static constexpr std::size_t kTableOffset = 0x10;     // dword
  static constexpr std::size_t kTableEntries = 0x14;    // dword
  static constexpr std::size_t kLinearOffset = 0x18;    // dword
  static constexpr std::size_t kLinearSize = 0x1C;      // dword
  static constexpr std::size_t kHeapBase = 0x20;        // dword, linear
  static constexpr std::size_t kHeapSize = 0x24;        // dword
  static constexpr std::size_t kHeapNext = 0x28;        // dword, linear: first free byte
  static constexpr std::size_t kVersion = 0x2C;         // dword: GetVersion
  static constexpr std::size_t kWinFlags = 0x30;        // dword: GetWinFlags
  static constexpr std::size_t kKernelModule = 0x34;    // word: GetModuleHandle("KERNEL")
  static constexpr std::size_t kThhookSelector = 0x36;  // word: THHOOK's selector, 0 none
  static constexpr std::size_t kThhookOffset = 0x38;    // word: THHOOK's offset
  static constexpr std::size_t kFirstTask = 0x3A;       // word: high word of GetCurrentTask
  static constexpr std::size_t kCurrentTask = 0x3C;     // word: low word of GetCurrentTask
  static constexpr std::size_t kDataSelector = 0x3E;    // word: the running program's DS
  // dword: bumped by each of our programs that changes the master
  // environment, under the memory lock, with a note in the machine folder
  // (EnvChangeNotes.h); 0 in an image made before it was kept.
  static constexpr std::size_t kEnvChangeCount = 0x40;
  static constexpr std::size_t kUsed = 0x44;
  static_assert(kUsed <= kMachineHeaderSize);

  explicit MachineHeader(std::span<uint8_t> bytes) : bytes_(bytes) {}

  std::string_view magic() const {
    return {reinterpret_cast<const char*>(bytes_.data() + kMagic), kMachineMagic.size()};
  }
  uint16_t formatVersion() const { return Read16le(bytes_, kFormatVersion); }
  uint16_t headerSize() const { return Read16le(bytes_, kHeaderSize); }
  uint32_t fileSize() const { return Read32le(bytes_, kFileSize); }
  uint32_t tableOffset() const { return Read32le(bytes_, kTableOffset); }
  uint32_t tableEntries() const { return Read32le(bytes_, kTableEntries); }
  uint32_t linearOffset() const { return Read32le(bytes_, kLinearOffset); }
  uint32_t linearSize() const { return Read32le(bytes_, kLinearSize); }
  uint32_t heapBase() const { return Read32le(bytes_, kHeapBase); }
  uint32_t heapSize() const { return Read32le(bytes_, kHeapSize); }
  uint32_t heapNext() const { return Read32le(bytes_, kHeapNext); }
  uint32_t version() const { return Read32le(bytes_, kVersion); }
  uint32_t winFlags() const { return Read32le(bytes_, kWinFlags); }
  uint16_t kernelModule() const { return Read16le(bytes_, kKernelModule); }
  uint16_t thhookSelector() const { return Read16le(bytes_, kThhookSelector); }
  uint16_t thhookOffset() const { return Read16le(bytes_, kThhookOffset); }
  uint16_t firstTask() const { return Read16le(bytes_, kFirstTask); }
  uint16_t currentTask() const { return Read16le(bytes_, kCurrentTask); }
  uint16_t dataSelector() const { return Read16le(bytes_, kDataSelector); }
  uint32_t envChangeCount() const { return Read32le(bytes_, kEnvChangeCount); }

  void setMagic() {
    for (std::size_t i = 0; i < kMachineMagic.size(); ++i) {
      bytes_[kMagic + i] = static_cast<uint8_t>(kMachineMagic[i]);
    }
  }
  void setFormatVersion(uint16_t v) { Write16le(bytes_, kFormatVersion, v); }
  void setHeaderSize(uint16_t v) { Write16le(bytes_, kHeaderSize, v); }
  void setFileSize(uint32_t v) { Write32le(bytes_, kFileSize, v); }
  void setTableOffset(uint32_t v) { Write32le(bytes_, kTableOffset, v); }
  void setTableEntries(uint32_t v) { Write32le(bytes_, kTableEntries, v); }
  void setLinearOffset(uint32_t v) { Write32le(bytes_, kLinearOffset, v); }
  void setLinearSize(uint32_t v) { Write32le(bytes_, kLinearSize, v); }
  void setHeapBase(uint32_t v) { Write32le(bytes_, kHeapBase, v); }
  void setHeapSize(uint32_t v) { Write32le(bytes_, kHeapSize, v); }
  void setHeapNext(uint32_t v) { Write32le(bytes_, kHeapNext, v); }
  void setVersion(uint32_t v) { Write32le(bytes_, kVersion, v); }
  void setWinFlags(uint32_t v) { Write32le(bytes_, kWinFlags, v); }
  void setKernelModule(uint16_t v) { Write16le(bytes_, kKernelModule, v); }
  void setThhook(uint16_t selector, uint16_t offset) {
    Write16le(bytes_, kThhookSelector, selector);
    Write16le(bytes_, kThhookOffset, offset);
  }
  void setFirstTask(uint16_t v) { Write16le(bytes_, kFirstTask, v); }
  void setCurrentTask(uint16_t v) { Write16le(bytes_, kCurrentTask, v); }
  void setDataSelector(uint16_t v) { Write16le(bytes_, kDataSelector, v); }
  void setEnvChangeCount(uint32_t v) { Write32le(bytes_, kEnvChangeCount, v); }

 private:
  std::span<uint8_t> bytes_;
};

}  // namespace corvane
