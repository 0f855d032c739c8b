#pragma once
// The machine's descriptor table: one table for the whole machine, as
// Windows 3.1 has one LDT for all tasks. It lives in the shared image, so a
// selector made by one process is valid in every other.
//
// Entry layout (16 bytes, little-endian):
//   00h dword  in use: 0 free, 1 allocated, 2 being allocated (changed by
//              compare-and-swap)
//   04h dword  base: linear address
//   08h dword  limit: the highest valid offset
//   0Ch dword  owner: 0 for the machine's own selectors, else the host
//              process id of the session that allocated it; bit 31 set
//              when that session is a run of Corvane (which holds the
//              machine's single-copy lock), so that a dead run's selectors
//              are known as such even when its process id is used again
// A selector is an LDT selector: index * 8 + 7 (table bit and privilege 3);
// index 0 is never used, so selector 0 stays the null selector.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace corvane {

struct Descriptor {
  uint32_t base = 0;
  uint32_t limit = 0;
  uint32_t owner = 0;
};

class SelectorTable {
 public:
  static constexpr std::size_t kInUse = 0x00;
  static constexpr std::size_t kBase = 0x04;
  static constexpr std::size_t kLimit = 0x08;
  static constexpr std::size_t kOwner = 0x0C;
  static constexpr uint16_t kSelectorBits = 0x0007;  // LDT, privilege level 3
  static constexpr uint32_t kRunOwner = 0x80000000;  // owner bit: allocated by a run
  static uint32_t ProcessOf(uint32_t owner) { return owner & ~kRunOwner; }

  // entries: the table's bytes (a multiple of 16, 4-byte aligned);
  // linearSize: the size of the linear memory the bases point into.
  SelectorTable(std::span<uint8_t> entries, uint32_t linearSize);

  static uint16_t SelectorOf(uint32_t index) {
    return static_cast<uint16_t>((index << 3) | kSelectorBits);
  }
  // The index a well-formed selector names, or none.
  std::optional<uint32_t> IndexOf(uint16_t selector) const;
  uint32_t Capacity() const { return entryCount_; }

  // A free entry (the first from firstIndex on) made into a selector with
  // this base, limit and owner; 0 when the table is full or the base lies
  // outside linear memory.
  uint16_t Alloc(uint32_t base, uint32_t limit, uint32_t owner, uint32_t firstIndex = 1);
  bool Free(uint16_t selector);
  // The descriptor of an allocated selector.
  std::optional<Descriptor> Get(uint16_t selector) const;
  // False for a selector that is not allocated, or a base outside linear memory.
  bool SetBase(uint16_t selector, uint32_t base);
  bool SetLimit(uint16_t selector, uint32_t limit);

  // The linear address of length bytes at offset through a selector: none
  // unless the selector is allocated, the bytes lie within its limit and
  // inside linear memory.
  std::optional<uint32_t> Resolve(uint16_t selector, uint32_t offset, uint32_t length) const;

  // Frees every session selector whose owner the predicate names; the count.
  uint32_t Reclaim(const std::function<bool(uint32_t owner)>& shouldFree);
  uint32_t AllocatedCount() const;
  // Every allocated descriptor, in the table's order: one pass over the
  // table, for a look at all of it.
  std::vector<Descriptor> Allocated() const;

 private:
  std::span<uint8_t> Entry(uint32_t index) const;
  uint32_t LoadInUse(uint32_t index) const;

  std::span<uint8_t> bytes_;
  uint32_t entryCount_;
  uint32_t linearSize_;
};

}  // namespace corvane
