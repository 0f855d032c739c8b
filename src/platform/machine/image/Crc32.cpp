#include "platform/machine/image/Crc32.h"

#include <array>

namespace corvane {
namespace {

// The remainder of each byte value, made once at compile time: a byte
// costs a look-up, not eight shifts (a journal of a kilobyte is sealed and
// checked at every start).
constexpr std::array<uint32_t, 256> kRemainders = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t value = 0; value < 256; ++value) {
    uint32_t crc = value;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    table[value] = crc;
  }
  return table;
}();

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) crc = (crc >> 8) ^ kRemainders[(crc ^ byte) & 0xFFu];
  return ~crc;
}

}  // namespace corvane
