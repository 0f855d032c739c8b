#pragma once
// The client's side of one conversation's socket: a request frame sent and
// its answer awaited, both within a time-out, blocking the caller as
// DdeClientTransaction does. An answer that comes after its time-out is
// skipped when the next one is awaited.

#include <cstdint>

#include "platform/dde/DdeFrame.h"

namespace corvane {

class DdeClientLink {
 public:
  enum class Outcome {
    Answered,
    TimedOut,
    ServerGone,  // the server ended the conversation or died
    Unread,      // it ended without reading the request: the request was not carried out
    NoRoom,      // the server refused us: it holds as many as it can
    Broken,      // a malformed answer, or a request left half sent
  };

  // Takes the connected socket.
  explicit DdeClientLink(int fd);
  ~DdeClientLink();
  DdeClientLink(const DdeClientLink&) = delete;
  DdeClientLink& operator=(const DdeClientLink&) = delete;

  // Sends request (its transaction number is set here) and waits for the
  // answer of the kind expected.
  Outcome Transact(Frame& request, FrameKind answerKind, Frame& answer, unsigned timeoutMs);
  // Tells the server the conversation ends; does not wait.
  void SendDisconnect();

  int fd() const { return fd_; }

 private:
  // Once the server has closed: why it did, if it said so.
  Outcome WhyGone();

  int fd_;
  std::uint32_t nextTransaction_ = 1;
  FrameReader reader_;
  bool broken_ = false;
};

}  // namespace corvane
