#pragma once
// THHOOK: a data item that KERNEL exports. Only its top PDB word is relied
// on; the other words are KERNEL's own.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/machine/guest/GuestBytes.h"

namespace corvane {

class ThhookView {
 public:
  static constexpr std::size_t kSize = 0x20;
  static constexpr std::size_t kTopPdb = 0x08;  // word: selector of Windows' top PDB
  static_assert(kTopPdb + 2 <= kSize);

  static std::optional<ThhookView> At(std::span<uint8_t> area, uint64_t offset) {
    if (offset + kSize > area.size()) return std::nullopt;
    return ThhookView(area.subspan(static_cast<std::size_t>(offset), kSize));
  }

  uint16_t topPdb() const { return Read16le(bytes_, kTopPdb); }
  void setTopPdb(uint16_t value) { Write16le(bytes_, kTopPdb, value); }

 private:
  explicit ThhookView(std::span<uint8_t> bytes) : bytes_(bytes) {}
  std::span<uint8_t> bytes_;
};

}  // namespace corvane
