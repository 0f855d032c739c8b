// The DDE frame reader on a peer's byte stream, fed in pieces: every frame
// it gives out encodes back to the bytes it came from, it never holds more
// than one frame's bound beyond a piece, and after a malformed frame
// nothing more comes out.

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dde/DdeFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  if (size == 0) return 0;
  // The first byte sets the size of the pieces the stream arrives in.
  const std::size_t piece = 1 + data[0];
  std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  FrameReader reader;
  std::size_t taken = 0;  // bytes of the stream given out as frames
  bool malformed = false;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.Feed(stream.substr(at, piece));
    if (reader.buffered() > kFrameLengthSize + kMaxFrameBody + piece) std::abort();
    Frame frame;
    for (;;) {
      FrameReader::Status status = reader.Next(frame);
      if (status == FrameReader::Status::NeedMore) break;
      if (status == FrameReader::Status::Malformed) {
        malformed = true;
        break;
      }
      std::optional<std::string> bytes = EncodeFrame(frame);
      if (!bytes || stream.substr(taken, bytes->size()) != *bytes) std::abort();
      taken += bytes->size();
    }
    if (malformed) {
      Frame after;
      if (reader.Next(after) != FrameReader::Status::Malformed) std::abort();
      break;
    }
  }
  return 0;
}
