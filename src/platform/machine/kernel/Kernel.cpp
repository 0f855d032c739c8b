/*
 * Builds small typed reads and writes on the virtual Bytes, so each one inherits that call's
 * bounds check and no implementation has to repeat it. A word is fetched as one two-byte block,
 * which means it fails whole when its second byte lies outside. The top PDB lookup chains three
 * such calls: module handle, export address, then the word itself.
 */
#include "platform/machine/kernel/Kernel.h"

#include <algorithm>

#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/guest/GuestThhook.h"

namespace corvane {

std::optional<uint8_t> Kernel::ReadByte(uint16_t selector, uint32_t offset) const {
  const auto bytes = Bytes(selector, offset, 1);
  if (!bytes) return std::nullopt;
  return (*bytes)[0];
}

std::optional<uint16_t> Kernel::ReadWord(uint16_t selector, uint32_t offset) const {
  const auto bytes = Bytes(selector, offset, 2);
  if (!bytes) return std::nullopt;
  return Read16le(*bytes, 0);
}

bool Kernel::WriteWord(uint16_t selector, uint32_t offset, uint16_t value) {
  const auto bytes = Bytes(selector, offset, 2);
  if (!bytes) return false;
  Write16le(*bytes, 0, value);
  return true;
}

std::span<uint8_t> Kernel::BytesUpTo(uint16_t selector, uint32_t offset, uint32_t maxLength) const {
  const auto limit = GetSelectorLimit(selector);
  const auto base = GetSelectorBase(selector);
  if (!limit || !base || offset > *limit) return {};
  const uint64_t start = uint64_t{*base} + offset;
  if (start >= MemorySize()) return {};
  // The limit is the last valid offset, hence the + 1: limit FFh and offset F0h leave 16 bytes.
  // The sums are 64-bit so that a limit of FFFFFFFFh cannot wrap to 0.
  const uint64_t length = std::min(
      {uint64_t{maxLength}, uint64_t{*limit} - offset + 1, uint64_t{MemorySize()} - start});
  if (auto bytes = Bytes(selector, offset, static_cast<uint32_t>(length))) return *bytes;
  return {};
}

TopPdbLookup LookUpTopPdb(const Kernel& kernel) {
  const uint16_t module = kernel.GetModuleHandle("KERNEL");
  const uint32_t thhook = module != 0 ? kernel.GetProcAddress(module, "THHOOK") : 0;
  if (thhook == 0) return {true, std::nullopt};
  return {false, kernel.ReadWord(static_cast<uint16_t>(thhook >> 16),
                                 (thhook & 0xFFFF) + ThhookView::kTopPdb)};
}

}  // namespace corvane
