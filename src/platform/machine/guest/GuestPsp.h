#pragma once
// A program segment prefix: the 256 bytes DOS puts in front of a program. In
// a Windows program database (PDB) the environment word holds a selector
// instead of a paragraph.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/guest/GuestMcb.h"

namespace corvane {

class PspView {
 public:
  static constexpr std::size_t kSize = 0x100;
  static constexpr std::size_t kInt20 = 0x00;        // 2 bytes: CD 20 (INT 20h)
  static constexpr std::size_t kTopOfMemory = 0x02;  // word: first paragraph past the program
  static constexpr std::size_t kParent = 0x16;       // word: parent's PSP
  static constexpr std::size_t kEnvironment = 0x2C;  // word: environment paragraph or selector
  static constexpr std::size_t kDosCall = 0x50;      // 3 bytes: CD 21 CB (INT 21h, RETF)
  static constexpr std::size_t kCommandTail = 0x80;  // count byte, text, CR
  static_assert(kParent + 2 <= kEnvironment && kEnvironment + 2 <= kDosCall);

  // The PSP at an offset of a byte area; none when it does not fit.
  static std::optional<PspView> At(std::span<uint8_t> area, uint64_t offset) {
    if (offset + kSize > area.size()) return std::nullopt;
    return PspView(area.subspan(static_cast<std::size_t>(offset), kSize));
  }

  uint16_t environment() const { return Read16le(bytes_, kEnvironment); }
  uint16_t parent() const { return Read16le(bytes_, kParent); }

  // Fills the fields DOS sets when it makes a PSP.
  void Initialise(uint16_t topOfMemory, uint16_t parent, uint16_t environment) {
    bytes_[kInt20] = 0xCD;
    bytes_[kInt20 + 1] = 0x20;
    Write16le(bytes_, kTopOfMemory, topOfMemory);
    Write16le(bytes_, kParent, parent);
    Write16le(bytes_, kEnvironment, environment);
    bytes_[kDosCall] = 0xCD;
    bytes_[kDosCall + 1] = 0x21;
    bytes_[kDosCall + 2] = 0xCB;
    bytes_[kCommandTail] = 0;
    bytes_[kCommandTail + 1] = 0x0D;
  }
  void setEnvironment(uint16_t value) { Write16le(bytes_, kEnvironment, value); }

 private:
  explicit PspView(std::span<uint8_t> bytes) : bytes_(bytes) {}
  std::span<uint8_t> bytes_;
};

// The PSP of a program's block lies right behind its MCB, so its
// environment word lies this far past the MCB.
constexpr uint32_t kPspEnvironmentFromMcb = McbView::kSize + PspView::kEnvironment;

}  // namespace corvane
