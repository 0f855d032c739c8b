#pragma once
// The frames a DDE conversation carries over its socket. Each is
//
//   u32 length   bytes after this field (little-endian), at most kMaxFrameBody
//   u8  kind     FrameKind
//   u32 transaction  the client's number; a reply carries the request's
//   u16 format   clipboard format (requests and their data)
//   u16 status   connect: 1 accepted; request reply: 1 data follows;
//                execute reply: the flag word (DDE_FACK); disconnect: 0, or
//                kDisconnectNoRoom when the server refuses a new peer;
//                advise start: the link's kAdvise flags; advise start and
//                stop replies: 1 done; advise data: kAdvise flags of its
//                link; advise acknowledgement: the client's flag word
//   u16 itemLength, then the item (a topic, an item or a service name)
//   the data: the rest of the frame
//
// A frame that breaks any of these rules is malformed: the conversation is
// ended and nothing of the frame is carried out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

enum class FrameKind : std::uint8_t {
  Connect = 1,       // item: the topic; data: the service name
  ConnectReply = 2,  // status: 1 accepted
  Request = 3,       // item, format
  RequestReply = 4,  // status: 1 with data; the data
  Execute = 5,       // data
  ExecuteReply = 6,  // status: the flag word
  Disconnect = 7,
  AdviseStart = 8,       // item, format, status: kAdviseNoData, kAdviseAckRequested
  AdviseStartReply = 9,  // status: 1 the link is made
  AdviseStop = 10,       // item, format
  AdviseStopReply = 11,  // status: 1 the link was there and is gone
  // From the server whenever it posts an advise of a linked item, never
  // asked for: transaction: the server's number of it; item, format, status
  // (the link's flags); data, none for a warm link.
  AdviseData = 12,
  // From the client, for the data of a link that asks for acknowledgements:
  // transaction: the data's number; item, format; status: the flag word.
  AdviseAck = 13,
};

// The flags of a link in the status of its advise frames.
constexpr std::uint16_t kAdviseNoData = 1;        // a warm link: notices without data
constexpr std::uint16_t kAdviseAckRequested = 2;  // the next data waits for the client's ack

// The status of the disconnect a server sends instead of taking a peer in
// while it holds as many conversations as it can.
constexpr std::uint16_t kDisconnectNoRoom = 1;

struct Frame {
  FrameKind kind = FrameKind::Disconnect;
  std::uint32_t transaction = 0;
  std::uint16_t format = 0;
  std::uint16_t status = 0;
  std::string item;
  std::string data;
};

constexpr std::size_t kFrameLengthSize = 4;
constexpr std::size_t kFrameHeaderSize = 11;  // kind to itemLength
// Names are at most 255 characters, as Windows' atoms are.
constexpr std::size_t kMaxFrameItem = 255;
// An execute's text, a request's answer: the program's are at most a few
// kilobytes; 64 KiB leave room without letting a peer make us hold more.
constexpr std::size_t kMaxFrameData = std::size_t{64} * 1024;
constexpr std::size_t kMaxFrameBody = kFrameHeaderSize + kMaxFrameItem + kMaxFrameData;

// The frame as bytes; none when its item or data is over the bound.
std::optional<std::string> EncodeFrame(const Frame& frame);

// Frames out of a byte stream, as it comes in pieces.
class FrameReader {
 public:
  enum class Status {
    Frame,      // frame holds the next frame
    NeedMore,   // no whole frame yet
    Malformed,  // the stream broke the rules; nothing more comes out
  };

  // The bytes that came; they are kept until a whole frame is there.
  void Feed(std::string_view bytes);
  Status Next(Frame& frame);
  // What is held of frames not yet whole.
  std::size_t buffered() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool malformed_ = false;
};

}  // namespace corvane
