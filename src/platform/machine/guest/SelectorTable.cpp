#include "platform/machine/guest/SelectorTable.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "platform/machine/guest/GuestBytes.h"

namespace corvane {

namespace {
constexpr uint32_t kFree = 0;
constexpr uint32_t kAllocated = 1;
constexpr uint32_t kClaimed = 2;  // being filled in by Alloc
constexpr std::size_t kEntrySize = 16;

// The in-use word is claimed with an atomic compare-and-swap, since several
// processes may allocate from the shared table at once. That needs the one
// host-pointer view of image memory in this layer.
std::atomic_ref<uint32_t> InUseWord(std::span<uint8_t> entry) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(entry.data()));
}
}  // namespace

SelectorTable::SelectorTable(std::span<uint8_t> entries, uint32_t linearSize)
    : bytes_(entries),
      entryCount_(static_cast<uint32_t>(entries.size() / 16)),
      linearSize_(linearSize) {
  assert(reinterpret_cast<uintptr_t>(entries.data()) % alignof(uint32_t) == 0);
}

std::span<uint8_t> SelectorTable::Entry(uint32_t index) const {
  return bytes_.subspan(std::size_t{index} * 16, 16);
}

uint32_t SelectorTable::LoadInUse(uint32_t index) const {
  return InUseWord(Entry(index)).load(std::memory_order_acquire);
}

std::optional<uint32_t> SelectorTable::IndexOf(uint16_t selector) const {
  if ((selector & kSelectorBits) != kSelectorBits) return std::nullopt;
  const uint32_t index = selector >> 3;
  if (index == 0 || index >= entryCount_) return std::nullopt;
  return index;
}

uint16_t SelectorTable::Alloc(uint32_t base, uint32_t limit, uint32_t owner, uint32_t firstIndex) {
  if (base >= linearSize_) return 0;
  for (uint32_t index = std::max<uint32_t>(firstIndex, 1); index < entryCount_; ++index) {
    auto entry = Entry(index);
    uint32_t expected = kFree;
    // Claimed first, published once its fields are written.
    if (InUseWord(entry).compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel)) {
      Write32le(entry, kBase, base);
      Write32le(entry, kLimit, limit);
      Write32le(entry, kOwner, owner);
      InUseWord(entry).store(kAllocated, std::memory_order_release);
      return SelectorOf(index);
    }
  }
  return 0;
}

bool SelectorTable::Free(uint16_t selector) {
  const auto index = IndexOf(selector);
  if (!index) return false;
  auto entry = Entry(*index);
  uint32_t expected = kAllocated;
  return InUseWord(entry).compare_exchange_strong(expected, kFree, std::memory_order_acq_rel);
}

std::optional<Descriptor> SelectorTable::Get(uint16_t selector) const {
  const auto index = IndexOf(selector);
  if (!index || LoadInUse(*index) != kAllocated) return std::nullopt;
  const auto entry = Entry(*index);
  return Descriptor{Read32le(entry, kBase), Read32le(entry, kLimit), Read32le(entry, kOwner)};
}

bool SelectorTable::SetBase(uint16_t selector, uint32_t base) {
  const auto index = IndexOf(selector);
  if (!index || LoadInUse(*index) != kAllocated || base >= linearSize_) return false;
  Write32le(Entry(*index), kBase, base);
  return true;
}

bool SelectorTable::SetLimit(uint16_t selector, uint32_t limit) {
  const auto index = IndexOf(selector);
  if (!index || LoadInUse(*index) != kAllocated) return false;
  Write32le(Entry(*index), kLimit, limit);
  return true;
}

std::optional<uint32_t> SelectorTable::Resolve(uint16_t selector, uint32_t offset,
                                               uint32_t length) const {
  // One read of the descriptor: another process may move it meanwhile, and
  // the checks must hold for the values used.
  const auto descriptor = Get(selector);
  if (!descriptor) return std::nullopt;
  const uint64_t end = uint64_t{offset} + length;  // one past the last byte
  if (end > uint64_t{descriptor->limit} + 1) return std::nullopt;
  if (uint64_t{descriptor->base} + end > linearSize_) return std::nullopt;
  return descriptor->base + offset;
}

uint32_t SelectorTable::Reclaim(const std::function<bool(uint32_t owner)>& shouldFree) {
  uint32_t freed = 0;
  // Thousands of entries, a few of them in use: the walk reads the in-use
  // words alone, a pointer stepping from entry to entry.
  uint8_t* const first = bytes_.data() + kEntrySize;  // entry 0 is never used
  uint8_t* const end = bytes_.data() + std::size_t{entryCount_} * kEntrySize;
  for (uint8_t* entry = first; entry < end; entry += kEntrySize) {
    if (std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(entry))
            .load(std::memory_order_acquire) != kAllocated)
      continue;
    const auto index = static_cast<uint32_t>((entry - bytes_.data()) / kEntrySize);
    const uint32_t owner = Read32le(Entry(index), kOwner);
    if (owner != 0 && shouldFree(owner) && Free(SelectorOf(index))) ++freed;
  }
  return freed;
}

uint32_t SelectorTable::AllocatedCount() const {
  uint32_t count = 0;
  for (uint32_t index = 1; index < entryCount_; ++index) {
    if (LoadInUse(index) == kAllocated) ++count;
  }
  return count;
}

std::vector<Descriptor> SelectorTable::Allocated() const {
  std::vector<Descriptor> allocated;
  for (uint32_t index = 1; index < entryCount_; ++index) {
    if (LoadInUse(index) != kAllocated) continue;
    const auto entry = Entry(index);
    allocated.push_back({Read32le(entry, kBase), Read32le(entry, kLimit), Read32le(entry, kOwner)});
  }
  return allocated;
}

}  // namespace corvane
