#pragma once
// Little-endian reads and writes on guest memory, as the x86 stores its
// words. The caller guarantees that the bytes lie inside the span (the guest
// views check their size once, when they are made).

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane {

inline uint16_t Read16le(std::span<const uint8_t> bytes, std::size_t offset) {
  assert(offset + 2 <= bytes.size());
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline uint32_t Read32le(std::span<const uint8_t> bytes, std::size_t offset) {
  assert(offset + 4 <= bytes.size());
  return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

inline void Write16le(std::span<uint8_t> bytes, std::size_t offset, uint16_t value) {
  assert(offset + 2 <= bytes.size());
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void Write32le(std::span<uint8_t> bytes, std::size_t offset, uint32_t value) {
  assert(offset + 4 <= bytes.size());
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
  }
}

// Linear address of a real-mode paragraph (segment).
constexpr uint32_t ParagraphAddress(uint32_t paragraph) {
  return paragraph * 16;
}

}  // namespace corvane
