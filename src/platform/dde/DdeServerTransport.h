#pragma once
// The server's side of one listening socket, on the message loop: it
// accepts peers of our own user id only, reads their frames, hands each
// whole frame to the handler and sends the answer. Which service a
// conversation is for, of those whose names lead to the socket, is the
// handler's to tell from its connect frame.
//
// No peer can stall it or make it hold much: sockets are non-blocking; a
// frame not yet whole (a peer that stopped in the middle, or died) only
// waits in that peer's bounded buffer; answers a peer does not take wait in
// that peer's queue, and while the queue is full nothing more of that peer
// is read or carried out; a malformed frame ends the conversation unseen.
// A peer that has not sent its first whole frame within
// kFirstFrameTimeoutMs of its connect is closed, and so is a conversation
// begun and then left without a transaction for idleTimeoutMs (a minute),
// so that peers which never begin, or begin and wait, cannot keep the
// kMaxLinks places for ever; a conversation marked held (an advise link
// keeps it, KeepHeld) is never idle. While every place is taken, or the
// process is short of descriptors, a new peer gets a disconnect that says
// so (kDisconnectNoRoom) and is closed at once: a spare descriptor is given
// up to accept it, and when even that cannot be had back the listener
// pauses for kAcceptBackoffMs instead of spinning on a listener that stays
// readable.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/dde/DdeFrame.h"
#include "platform/dde/DdeSocketFolder.h"

namespace corvane {

class MessageLoop;

// What the server holds and has refused, for tests and diagnostics.
struct DdeServerCounters {
  std::size_t openLinks = 0;
  std::size_t queuedFrames = 0;  // answers not yet taken by their peers
  std::size_t queuedBytes = 0;
  std::size_t peakQueuedFrames = 0;
  std::size_t peakQueuedBytes = 0;
  std::size_t peakBufferedBytes = 0;   // of frames not yet whole, per peer
  std::size_t refusedPeers = 0;        // of another user id
  std::size_t refusedLinks = 0;        // over the bound on conversations
  std::size_t unbegunLinks = 0;        // closed for want of a first frame in time
  std::size_t idleLinks = 0;           // closed after idleTimeoutMs without a transaction
  std::size_t shortOfDescriptors = 0;  // peers refused while descriptors ran out
  std::size_t acceptPauses = 0;        // times the listener paused for want of descriptors
  std::size_t malformedFrames = 0;
  std::size_t framesServed = 0;
};

// A peer's queue of answers holds at most this many before its reading
// pauses.
constexpr std::size_t kMaxQueuedFramesPerLink = 4;
constexpr std::size_t kMaxLinks = 256;
// How long a peer has from its connect to its first whole frame. A client
// sends its connect frame as soon as the socket is connected.
constexpr unsigned kFirstFrameTimeoutMs = 5000;
// How long a begun conversation may go without a transaction.
constexpr unsigned kIdleTimeoutMs = 60000;
// How long the listener pauses when not even a spare descriptor is left.
constexpr unsigned kAcceptBackoffMs = 200;

class DdeServerTransport {
 public:
  struct Answer {
    std::optional<Frame> reply;
    bool close = false;  // end the conversation once the reply is sent
  };
  using FrameHandler = std::function<Answer(std::uint32_t link, const Frame& frame)>;
  // The conversation has ended (the peer went, or broke the rules).
  using CloseHandler = std::function<void(std::uint32_t link)>;

  DdeServerTransport(MessageLoop& loop, DdeListener listener, uid_t ownUid, FrameHandler onFrame,
                     CloseHandler onClose, unsigned firstFrameTimeoutMs = kFirstFrameTimeoutMs,
                     unsigned idleTimeoutMs = kIdleTimeoutMs);
  ~DdeServerTransport();
  DdeServerTransport(const DdeServerTransport&) = delete;
  DdeServerTransport& operator=(const DdeServerTransport&) = delete;

  // A frame the server sends unasked (advise data). It goes only when
  // nothing waits in the peer's queue, so that a peer that does not read
  // makes the server hold at most one such frame: Full says it did not go,
  // and the drained handler says when the queue is empty again.
  enum class PushOutcome { Sent, Full, Gone };
  PushOutcome Push(std::uint32_t link, const Frame& frame);
  bool HasRoomToPush(std::uint32_t link) const;
  // The peer's process id (SO_PEERCRED); 0 when unknown.
  long PeerPid(std::uint32_t link) const;
  using DrainedHandler = std::function<void(std::uint32_t link)>;
  void SetDrainedHandler(DrainedHandler onDrained) { onDrained_ = std::move(onDrained); }

  // Ends the conversation without telling the close handler (its service
  // was unregistered).
  void End(std::uint32_t link) { Close(link, false); }
  // A conversation that holds something the server keeps for it (an advise
  // link) is not idle however long it sends nothing: the library marks it
  // held while it holds one, and unmarks it when the last goes.
  void KeepHeld(std::uint32_t link, bool held);
  const DdeServerCounters& counters() const { return counters_; }

 private:
  struct Link {
    int fd = -1;
    int readWatch = -1;
    int writeWatch = -1;
    FrameReader reader;
    std::string out;
    std::deque<std::size_t> outFrames;  // sizes of the frames in out, oldest first
    bool begun = false;                 // its first whole frame came
    bool busy = false;                  // a frame of it is being carried out
    bool closing = false;               // closed once out is sent
    bool held = false;                  // never idle (KeepHeld)
    std::chrono::steady_clock::time_point lastTransaction;
  };

  void Accept();
  void RefuseForWantOfRoom(int fd);
  void CloseUnbegun(std::uint32_t id);
  void CloseIfIdle(std::uint32_t id);
  // Accepts one peer on the spare descriptor and refuses it: whether one was
  // refused, none waited, or the spare cannot be had (back).
  enum class Shortage { Refused, NoneWaiting, NoSpare };
  Shortage RefuseShortOfDescriptors();
  void PauseAccepting();
  std::uintptr_t TimerOwner() const { return reinterpret_cast<std::uintptr_t>(this); }
  void ReadFrom(std::uint32_t id);
  void Serve(std::uint32_t id);
  void Send(Link& link, const std::string& bytes);
  void Flush(std::uint32_t id);
  void Close(std::uint32_t id, bool notify);
  void UpdateReading(std::uint32_t id, Link& link);
  void Account(std::size_t frames, std::size_t bytes, bool add);

  MessageLoop& loop_;
  DdeListener listener_;
  uid_t ownUid_;
  FrameHandler onFrame_;
  CloseHandler onClose_;
  DrainedHandler onDrained_;
  unsigned firstFrameTimeoutMs_;
  unsigned idleTimeoutMs_;
  int acceptWatch_ = -1;
  int spare_ = -1;  // given up to accept a peer when descriptors run out
  std::map<std::uint32_t, std::unique_ptr<Link>> links_;
  std::uint32_t nextLink_ = 1;
  DdeServerCounters counters_;
};

}  // namespace corvane
