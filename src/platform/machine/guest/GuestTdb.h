#pragma once
// A Windows task database (TDB), addressed by its selector, the task handle.
// Only the fields below are relied on; the rest of the 256 bytes belong to
// KERNEL.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine/guest/GuestBytes.h"

namespace corvane {

constexpr uint16_t kTdbSignature = 0x4454;  // "TD"

class TdbView {
 public:
  static constexpr std::size_t kSize = 0x100;
  static constexpr std::size_t kNext = 0x00;        // word: next TDB of the task list, 0 last
  static constexpr std::size_t kPdb = 0x60;         // word: selector of the task's PDB
  static constexpr std::size_t kModuleName = 0xF2;  // 8 bytes: module name
  static constexpr std::size_t kModuleNameLength = 8;
  static constexpr std::size_t kSignature = 0xFA;  // 2 bytes: "TD"
  static_assert(kModuleName + kModuleNameLength == kSignature && kSignature + 2 <= kSize);

  static std::optional<TdbView> At(std::span<uint8_t> area, uint64_t offset) {
    if (offset + kSize > area.size()) return std::nullopt;
    return TdbView(area.subspan(static_cast<std::size_t>(offset), kSize));
  }

  uint16_t next() const { return Read16le(bytes_, kNext); }
  uint16_t pdb() const { return Read16le(bytes_, kPdb); }
  uint16_t signature() const { return Read16le(bytes_, kSignature); }
  std::string moduleName() const {
    std::string text;
    for (std::size_t i = 0; i < kModuleNameLength && bytes_[kModuleName + i] != 0; ++i) {
      text.push_back(static_cast<char>(bytes_[kModuleName + i]));
    }
    return text;
  }

  void setNext(uint16_t value) { Write16le(bytes_, kNext, value); }
  void setPdb(uint16_t value) { Write16le(bytes_, kPdb, value); }
  void setSignature(uint16_t value) { Write16le(bytes_, kSignature, value); }
  void setModuleName(std::string_view value) {
    for (std::size_t i = 0; i < kModuleNameLength; ++i) {
      bytes_[kModuleName + i] = i < value.size() ? static_cast<uint8_t>(value[i]) : 0;
    }
  }

 private:
  explicit TdbView(std::span<uint8_t> bytes) : bytes_(bytes) {}
  std::span<uint8_t> bytes_;
};

}  // namespace corvane
