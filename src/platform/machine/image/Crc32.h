#pragma once
// CRC-32 (the reflected polynomial EDB88320h), as files of the machine
// folder seal their contents with it.

#include <cstdint>
#include <span>

namespace corvane {

uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace corvane
