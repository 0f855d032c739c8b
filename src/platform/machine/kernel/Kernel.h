#pragma once
// What the program asks of Windows 3.1 KERNEL: version and mode, module and
// export lookup, selectors, the task list, and reads and writes of guest
// memory through a selector and an offset. Every access is checked against
// the selector's base and limit and the size of memory: a failed read gives
// none, a failed write false, and nothing outside is ever touched.
// MachineKernel implements it over a machine image; tests may wrap it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace corvane {

// GetWinFlags bits.
constexpr uint32_t WF_PMODE = 0x0001;
constexpr uint32_t WF_CPU286 = 0x0002;
constexpr uint32_t WF_CPU386 = 0x0004;
constexpr uint32_t WF_CPU486 = 0x0008;
constexpr uint32_t WF_STANDARD = 0x0010;
constexpr uint32_t WF_ENHANCED = 0x0020;
constexpr uint32_t WF_80x87 = 0x0400;

class Kernel {
 public:
  virtual ~Kernel() = default;

  // Low word: Windows version (major in the low byte, 0A03h for 3.10);
  // high word: DOS version (major in the high byte).
  virtual uint32_t GetVersion() const = 0;
  virtual uint32_t GetWinFlags() const = 0;
  // A module handle, 0 when no module of that name (any case) is loaded.
  virtual uint16_t GetModuleHandle(std::string_view moduleName) const = 0;
  // The exported item as selector (high word) : offset (low word), 0 when
  // the module does not export it.
  virtual uint32_t GetProcAddress(uint16_t module, std::string_view procName) const = 0;
  // High word: the first TDB of the task list; low word: the current task.
  virtual uint32_t GetCurrentTask() const = 0;
  // The selector in DS of the running program.
  virtual uint16_t DataSelector() const = 0;
  // The size of linear memory in bytes.
  virtual uint32_t MemorySize() const = 0;

  // A new selector with a copy of the source's descriptor (base 0 and limit
  // 0 for source 0); 0 on failure.
  virtual uint16_t AllocSelector(uint16_t source) = 0;
  // 0 when freed; the selector when it is not one this program allocated.
  virtual uint16_t FreeSelector(uint16_t selector) = 0;
  // The selector, or 0 when it is not allocated or the base lies outside memory.
  virtual uint16_t SetSelectorBase(uint16_t selector, uint32_t base) = 0;
  // The limit is the highest valid offset. False for a selector not allocated.
  virtual bool SetSelectorLimit(uint16_t selector, uint32_t limit) = 0;
  virtual std::optional<uint32_t> GetSelectorBase(uint16_t selector) const = 0;
  virtual std::optional<uint32_t> GetSelectorLimit(uint16_t selector) const = 0;

  // The bytes at selector:offset, checked against the selector's limit and
  // the size of memory; none when any of them lies outside. The span stays
  // valid as long as the machine is open and may be read and written.
  virtual std::optional<std::span<uint8_t>> Bytes(uint16_t selector, uint32_t offset,
                                                  uint32_t length) const = 0;

  // Byte and word access through Bytes.
  std::optional<uint8_t> ReadByte(uint16_t selector, uint32_t offset) const;
  std::optional<uint16_t> ReadWord(uint16_t selector, uint32_t offset) const;
  bool WriteWord(uint16_t selector, uint32_t offset, uint16_t value);
  // The selector's bytes from offset, at most maxLength of them, cut at its
  // limit and at the end of memory; empty when offset lies outside.
  std::span<uint8_t> BytesUpTo(uint16_t selector, uint32_t offset, uint32_t maxLength) const;
};

// Windows' top PDB: the word at ThhookView::kTopPdb of the THHOOK data that
// KERNEL exports.
struct TopPdbLookup {
  bool noThhook = false;           // KERNEL exports no THHOOK
  std::optional<uint16_t> topPdb;  // none: no THHOOK, or its word cannot be read
};
TopPdbLookup LookUpTopPdb(const Kernel& kernel);

}  // namespace corvane
