#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dde/DdeFrame.h"

namespace corvane {
namespace {

Frame Sample() {
  Frame frame;
  frame.kind = FrameKind::Request;
  frame.transaction = 0x01020304;
  frame.format = 1;
  frame.status = 0x8000;
  frame.item = "Path";
  frame.data = std::string("a\0b", 3);
  return frame;
}

std::string Bytes(const Frame& frame) {
  return *EncodeFrame(frame);
}

// The little-endian u32 at the start of a frame.
std::string WithLength(std::string bytes, std::uint32_t length) {
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return bytes;
}

TEST(DdeFrameTest, FramesComeOutWholeHoweverTheBytesArrive) {
  std::string stream = Bytes(Sample()) + Bytes(Frame{FrameKind::Disconnect, 9, 0, 0, "", ""});
  FrameReader reader;
  std::vector<Frame> frames;
  for (char c : stream) {
    reader.Feed(std::string_view(&c, 1));
    Frame frame;
    while (reader.Next(frame) == FrameReader::Status::Frame) frames.push_back(frame);
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].kind, FrameKind::Request);
  EXPECT_EQ(frames[0].transaction, 0x01020304u);
  EXPECT_EQ(frames[0].format, 1);
  EXPECT_EQ(frames[0].status, 0x8000);
  EXPECT_EQ(frames[0].item, "Path");
  EXPECT_EQ(frames[0].data, std::string("a\0b", 3));
  EXPECT_EQ(frames[1].kind, FrameKind::Disconnect);
  EXPECT_EQ(reader.buffered(), 0u);
}

TEST(DdeFrameTest, BrokenFramesAreRefusedAndNothingFollowsThem) {
  std::string good = Bytes(Sample());
  std::string unknownKind = good;
  unknownKind[4] = 42;
  std::string itemPastTheEnd = good;
  itemPastTheEnd[13] = 100;  // item length 100 in a frame of 4 item bytes and 3 data
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"length below the header", WithLength(good, kFrameHeaderSize - 1)},
      {"length over the bound", WithLength(good, kMaxFrameBody + 1)},
      {"length of 4 GiB", WithLength(good, 0xFFFFFFFF)},
      {"unknown kind, even before the frame is whole", unknownKind.substr(0, 6)},
      {"item longer than the frame", itemPastTheEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameReader reader;
    reader.Feed(c.bytes);
    reader.Feed(good);
    Frame frame;
    EXPECT_EQ(reader.Next(frame), FrameReader::Status::Malformed);
    EXPECT_EQ(reader.Next(frame), FrameReader::Status::Malformed);
  }
}

TEST(DdeFrameTest, ItemsAndDataOverTheirBoundsAreNotEncoded) {
  Frame frame = Sample();
  frame.item.assign(kMaxFrameItem, 'x');
  EXPECT_TRUE(EncodeFrame(frame));
  frame.item.push_back('x');
  EXPECT_FALSE(EncodeFrame(frame));
  frame.item.clear();
  frame.data.assign(kMaxFrameData + 1, 'x');
  EXPECT_FALSE(EncodeFrame(frame));
}

}  // namespace
}  // namespace corvane
