#pragma once
// Inputs that change a few bytes of a large, sound image: a sequence of
// patches, each a 3-byte little-endian offset (taken modulo the size), a
// length byte and that many bytes (cut at the input's end and the image's).

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane::fuzz {

inline void ApplyPatches(std::span<uint8_t> bytes, std::span<const uint8_t> input) {
  if (bytes.empty()) return;
  std::size_t at = 0;
  while (at + 4 <= input.size()) {
    std::size_t offset = (input[at] | input[at + 1] << 8 | input[at + 2] << 16) % bytes.size();
    std::size_t length = input[at + 3];
    at += 4;
    for (std::size_t i = 0; i < length && at < input.size() && offset + i < bytes.size(); ++i)
      bytes[offset + i] = input[at++];
  }
}

}  // namespace corvane::fuzz
