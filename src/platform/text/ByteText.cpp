/*
 * Converts between raw bytes and UTF-8, one character per byte value. BytesToUtf8 widens each byte
 * through AppendByteAsUtf8 and cannot fail. Utf8ToBytes walks the text with DecodeUtf8, one
 * sequence at a time, and stops at the first that is malformed or above FFh, giving an Error
 * instead of the bytes before it.
 */
#include "platform/text/ByteText.h"

#include <cstdint>

#include "platform/text/Format.h"

namespace corvane {
namespace {

constexpr uint32_t kLastByteCharacter = 0xFF;

std::string CharacterName(uint32_t codePoint) {
  return "U+" + HexText(codePoint, 4);
}

std::string AtByte(std::size_t position) {
  return " at byte " + std::to_string(position);
}

// One UTF-8 sequence at pos: its code point and length, or none when the
// bytes there are no valid UTF-8 (overlong forms, surrogates and values
// past U+10FFFF included).
struct Decoded {
  uint32_t codePoint;
  std::size_t length;
};

std::optional<Decoded> DecodeUtf8(std::string_view text, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(pos);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length;
  uint32_t codePoint;
  // The smallest code point that needs this length: E0h 80h 80h decodes to 0, below 800h, and is
  // refused as overlong.
  uint32_t least;
  // C0h and C1h could only lead overlong forms of ASCII, so two-byte leads begin at C2h.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07u, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // Checked before the loop, which reads up to pos + length - 1 unguarded.
  if (pos + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    uint8_t next = byte(pos + i);
    if ((next & 0xC0u) != 0x80u) return std::nullopt;
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return std::nullopt;
  return Decoded{codePoint, length};
}

void AppendByteAsUtf8(std::string& out, uint8_t byte) {
  if (byte < 0x80) {
    out.push_back(static_cast<char>(byte));
  } else {
    // E9h gives C3h A9h: the top two bits go into the lead, the low six into the second byte.
    out.push_back(static_cast<char>(0xC0u | (byte >> 6)));
    out.push_back(static_cast<char>(0x80u | (byte & 0x3Fu)));
  }
}

}  // namespace

std::string BytesToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) AppendByteAsUtf8(out, static_cast<uint8_t>(ch));
  return out;
}

Result<std::string> Utf8ToBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::optional<Decoded> decoded = DecodeUtf8(text, pos);
    if (!decoded || decoded->codePoint > kLastByteCharacter) {
      // An empty decoded means malformed bytes; pos is still at the sequence's lead, counted from
      // 0.
      return Error{decoded ? "character " + CharacterName(decoded->codePoint) +
                                 " is outside U+0000..U+00FF" + AtByte(pos)
                           : "invalid UTF-8" + AtByte(pos)};
    }
    out.push_back(static_cast<char>(static_cast<uint8_t>(decoded->codePoint)));
    pos += decoded->length;
  }
  return out;
}

}  // namespace corvane
