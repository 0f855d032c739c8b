#pragma once
// The client's side of one conversation's socket: a request frame sent and
// its answer awaited, both within a time-out, blocking the caller as
// DdeClientTransaction does. An answer that comes after its time-out is
// skipped when the next one is awaited. The data of advise links comes
// whenever the server posts it: what comes while an answer is awaited is
// kept, in order, for NextAdvise.

#include <cstdint>
#include <deque>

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
  // Sends frame as it is (an advise acknowledgement) without awaiting an
  // answer; waits only while the socket is full.
  Outcome Post(const Frame& frame, unsigned timeoutMs);
  // The next advise data, kept or arriving within timeoutMs (0: only what
  // is there now). TimedOut when none came.
  Outcome NextAdvise(Frame& advise, unsigned timeoutMs);
  bool HasAdviseWaiting() const { return !advises_.empty(); }
  // Tells the server the conversation ends; does not wait.
  void SendDisconnect();

  int fd() const { return fd_; }

 private:
  // Once the server has closed: why it did, if it said so.
  Outcome WhyGone();
  Outcome SendAll(const std::string& bytes, long long deadlineMs);
  // Reads what has come, waiting until the deadline for something.
  Outcome ReadSome(long long deadlineMs);

  int fd_;
  std::uint32_t nextTransaction_ = 1;
  FrameReader reader_;
  std::deque<Frame> advises_;
  bool broken_ = false;
};

}  // namespace corvane
