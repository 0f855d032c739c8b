#pragma once
// A DOS memory control block: 16 bytes at a paragraph boundary directly
// before the memory block it describes. The next MCB lies (size + 1)
// paragraphs after this one.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine/guest/GuestBytes.h"

namespace corvane {

constexpr uint8_t kMcbMiddle = 0x4D;  // 'M': another block follows
constexpr uint8_t kMcbLast = 0x5A;    // 'Z': the last block of the chain
constexpr uint16_t kMcbOwnerFree = 0x0000;
constexpr uint16_t kMcbOwnerDos = 0x0008;
// The last paragraph of the first megabyte, where a walk of the chain ends.
constexpr uint32_t kLastParagraph = 0xFFFF;

class McbView {
 public:
  static constexpr std::size_t kSize = 16;
  static constexpr std::size_t kSignature = 0x00;  // byte: 'M' or 'Z'
  static constexpr std::size_t kOwner = 0x01;      // word: paragraph of the owner's PSP
  static constexpr std::size_t kBlockSize = 0x03;  // word: paragraphs, the MCB not counted
  static constexpr std::size_t kName = 0x08;       // 8 bytes: owner's name (DOS 4 and later)
  static constexpr std::size_t kNameLength = 8;
  static_assert(kOwner + 2 <= kBlockSize && kBlockSize + 2 <= kName &&
                kName + kNameLength == kSize);

  // The MCB at a paragraph of linear memory; none when it does not fit.
  static std::optional<McbView> At(std::span<uint8_t> linear, uint32_t paragraph) {
    const uint64_t start = uint64_t{paragraph} * 16;
    if (start + kSize > linear.size()) return std::nullopt;
    return McbView(linear.subspan(static_cast<std::size_t>(start), kSize));
  }

  uint8_t signature() const { return bytes_[kSignature]; }
  uint16_t owner() const { return Read16le(bytes_, kOwner); }
  uint16_t size() const { return Read16le(bytes_, kBlockSize); }
  // The name field up to its first zero byte.
  std::string name() const {
    std::string text;
    for (std::size_t i = 0; i < kNameLength && bytes_[kName + i] != 0; ++i) {
      text.push_back(static_cast<char>(bytes_[kName + i]));
    }
    return text;
  }
  std::span<uint8_t> nameField() const { return bytes_.subspan(kName, kNameLength); }

  void setSignature(uint8_t value) { bytes_[kSignature] = value; }
  void setOwner(uint16_t value) { Write16le(bytes_, kOwner, value); }
  void setSize(uint16_t value) { Write16le(bytes_, kBlockSize, value); }
  // Writes up to 8 bytes of the name, zero-filling the rest of the field.
  void setName(std::string_view value) {
    for (std::size_t i = 0; i < kNameLength; ++i) {
      bytes_[kName + i] = i < value.size() ? static_cast<uint8_t>(value[i]) : 0;
    }
  }

 private:
  explicit McbView(std::span<uint8_t> bytes) : bytes_(bytes) {}
  std::span<uint8_t> bytes_;
};

}  // namespace corvane
