#include "platform/dde/DdeFrame.h"

namespace corvane {
namespace {

void PutU16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

std::uint16_t GetU16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

bool KnownKind(std::uint8_t kind) {
  return kind >= static_cast<std::uint8_t>(FrameKind::Connect) &&
         kind <= static_cast<std::uint8_t>(FrameKind::AdviseAck);
}

}  // namespace

std::optional<std::string> EncodeFrame(const Frame& frame) {
  if (frame.item.size() > kMaxFrameItem || frame.data.size() > kMaxFrameData) return std::nullopt;
  std::string out;
  const std::size_t body = kFrameHeaderSize + frame.item.size() + frame.data.size();
  out.reserve(kFrameLengthSize + body);
  PutU32(out, static_cast<std::uint32_t>(body));
  out.push_back(static_cast<char>(frame.kind));
  PutU32(out, frame.transaction);
  PutU16(out, frame.format);
  PutU16(out, frame.status);
  PutU16(out, static_cast<std::uint16_t>(frame.item.size()));
  out.append(frame.item);
  out.append(frame.data);
  return out;
}

void FrameReader::Feed(std::string_view bytes) {
  if (malformed_) return;
  // What was taken out is dropped before the buffer grows.
  if (start_ > 0 && (start_ == buffer_.size() || start_ >= kMaxFrameBody)) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

FrameReader::Status FrameReader::Next(Frame& frame) {
  if (malformed_) return Status::Malformed;
  std::string_view held = std::string_view(buffer_).substr(start_);
  if (held.size() < kFrameLengthSize) return Status::NeedMore;
  const std::uint32_t body = GetU32(held, 0);
  // The length is judged before the body is waited for, so that a peer
  // cannot make us hold more than one frame's bound.
  if (body < kFrameHeaderSize || body > kMaxFrameBody) {
    malformed_ = true;
    return Status::Malformed;
  }
  if (held.size() < kFrameLengthSize + body) {
    if (held.size() >= kFrameLengthSize + 1 && !KnownKind(static_cast<std::uint8_t>(held[4]))) {
      malformed_ = true;
      return Status::Malformed;
    }
    return Status::NeedMore;
  }
  std::string_view bytes = held.substr(kFrameLengthSize, body);
  const auto kind = static_cast<std::uint8_t>(bytes[0]);
  const std::uint16_t itemLength = GetU16(bytes, 9);
  if (!KnownKind(kind) || itemLength > kMaxFrameItem || itemLength > body - kFrameHeaderSize ||
      body - kFrameHeaderSize - itemLength > kMaxFrameData) {
    malformed_ = true;
    return Status::Malformed;
  }
  frame.kind = static_cast<FrameKind>(kind);
  frame.transaction = GetU32(bytes, 1);
  frame.format = GetU16(bytes, 5);
  frame.status = GetU16(bytes, 7);
  frame.item.assign(bytes.substr(kFrameHeaderSize, itemLength));
  frame.data.assign(bytes.substr(kFrameHeaderSize + itemLength));
  start_ += kFrameLengthSize + body;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  return Status::Frame;
}

}  // namespace corvane
