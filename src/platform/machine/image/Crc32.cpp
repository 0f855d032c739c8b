#include "platform/machine/image/Crc32.h"

namespace corvane {

uint32_t Crc32(std::span<const uint8_t> bytes) {
  // Bit by bit: what it seals is read once per start.
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace corvane
