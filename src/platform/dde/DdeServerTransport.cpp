#include "platform/dde/DdeServerTransport.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/loop/MessageLoop.h"

namespace corvane {
namespace {

constexpr std::size_t kReadChunk = std::size_t{16} * 1024;
// The listener's back-off timer, apart from the links' timers (ids from 1).
constexpr unsigned kAcceptTimer = 0;

}  // namespace

DdeServerTransport::DdeServerTransport(MessageLoop& loop, DdeListener listener, uid_t ownUid,
                                       FrameHandler onFrame, CloseHandler onClose,
                                       unsigned firstFrameTimeoutMs, unsigned idleTimeoutMs)
    : loop_(loop),
      listener_(std::move(listener)),
      ownUid_(ownUid),
      onFrame_(std::move(onFrame)),
      onClose_(std::move(onClose)),
      firstFrameTimeoutMs_(firstFrameTimeoutMs),
      idleTimeoutMs_(idleTimeoutMs) {
  spare_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  acceptWatch_ = loop_.WatchReadable(listener_.fd, [this] { Accept(); });
}

DdeServerTransport::~DdeServerTransport() {
  if (acceptWatch_ >= 0) loop_.Unwatch(acceptWatch_);
  loop_.KillTimer(TimerOwner(), kAcceptTimer);
  while (!links_.empty()) Close(links_.begin()->first, false);
  close(listener_.fd);
  if (spare_ >= 0) close(spare_);
}

DdeServerTransport::Shortage DdeServerTransport::RefuseShortOfDescriptors() {
  if (spare_ < 0) return Shortage::NoSpare;
  close(spare_);
  spare_ = -1;
  int fd = accept4(listener_.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  const int error = errno;
  if (fd >= 0) {
    ++counters_.shortOfDescriptors;
    RefuseForWantOfRoom(fd);
  }
  spare_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (spare_ < 0) return Shortage::NoSpare;
  if (fd >= 0) return Shortage::Refused;
  return error == EAGAIN || error == EWOULDBLOCK ? Shortage::NoneWaiting : Shortage::NoSpare;
}

void DdeServerTransport::PauseAccepting() {
  if (acceptWatch_ < 0) return;
  ++counters_.acceptPauses;
  loop_.Unwatch(std::exchange(acceptWatch_, -1));
  loop_.SetTimer(TimerOwner(), kAcceptTimer, kAcceptBackoffMs, [this] {
    loop_.KillTimer(TimerOwner(), kAcceptTimer);
    if (spare_ < 0) spare_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    acceptWatch_ = loop_.WatchReadable(listener_.fd, [this] { Accept(); });
  });
}

void DdeServerTransport::Accept() {
  for (;;) {
    int fd = accept4(listener_.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      // Out of descriptors the listener stays readable: the peer is taken
      // on the spare and refused, or, with no spare, listening pauses.
      if (errno == EMFILE || errno == ENFILE) {
        switch (RefuseShortOfDescriptors()) {
          case Shortage::Refused:
            continue;  // more may wait
          case Shortage::NoneWaiting:
            return;
          case Shortage::NoSpare:
            return PauseAccepting();
        }
      }
      if (errno == ENOBUFS || errno == ENOMEM) return PauseAccepting();
      return;  // EAGAIN: no one else waits; other errors: the next one may do
    }
    if (!PeerAllowed(PeerUid(fd), ownUid_)) {
      ++counters_.refusedPeers;
      close(fd);
      continue;
    }
    if (links_.size() >= kMaxLinks) {
      RefuseForWantOfRoom(fd);
      continue;
    }
    std::uint32_t id = nextLink_++;
    auto link = std::make_unique<Link>();
    link->fd = fd;
    Link& added = *link;
    links_.emplace(id, std::move(link));
    counters_.openLinks = links_.size();
    loop_.SetTimer(TimerOwner(), id, firstFrameTimeoutMs_, [this, id] { CloseUnbegun(id); });
    UpdateReading(id, added);
  }
}

void DdeServerTransport::RefuseForWantOfRoom(int fd) {
  ++counters_.refusedLinks;
  // The socket is new and its buffer empty: the frame goes at once or not
  // at all, and the peer reads it even after the close.
  Frame refusal;
  refusal.kind = FrameKind::Disconnect;
  refusal.status = kDisconnectNoRoom;
  if (std::optional<std::string> bytes = EncodeFrame(refusal)) [[maybe_unused]]
    ssize_t put = send(fd, bytes->data(), bytes->size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  close(fd);
}

void DdeServerTransport::CloseUnbegun(std::uint32_t id) {
  auto found = links_.find(id);
  if (found == links_.end() || found->second->begun) return;
  ++counters_.unbegunLinks;
  Close(id, true);
}

void DdeServerTransport::CloseIfIdle(std::uint32_t id) {
  auto found = links_.find(id);
  if (found == links_.end()) return;
  Link& link = *found->second;
  const auto idle = std::chrono::steady_clock::now() - link.lastTransaction;
  const auto timeout = std::chrono::milliseconds(idleTimeoutMs_);
  if (link.held || link.busy || idle < timeout) {
    // Looked at again when it could first be idle that long.
    const auto left = link.held || link.busy
                          ? timeout
                          : std::chrono::ceil<std::chrono::milliseconds>(timeout - idle);
    loop_.SetTimer(TimerOwner(), id, static_cast<unsigned>(std::max<long long>(1, left.count())),
                   [this, id] { CloseIfIdle(id); });
    return;
  }
  ++counters_.idleLinks;
  Close(id, true);
}

void DdeServerTransport::KeepHeld(std::uint32_t link, bool held) {
  auto found = links_.find(link);
  if (found == links_.end()) return;
  found->second->held = held;
  found->second->lastTransaction = std::chrono::steady_clock::now();
}

void DdeServerTransport::UpdateReading(std::uint32_t id, Link& link) {
  // Read only while the peer takes its answers.
  bool wanted = !link.closing && link.outFrames.size() < kMaxQueuedFramesPerLink;
  if (wanted && link.readWatch < 0) {
    link.readWatch = loop_.WatchReadable(link.fd, [this, id] { ReadFrom(id); });
  } else if (!wanted && link.readWatch >= 0) {
    loop_.Unwatch(std::exchange(link.readWatch, -1));
  }
}

void DdeServerTransport::ReadFrom(std::uint32_t id) {
  auto found = links_.find(id);
  if (found == links_.end()) return;
  Link& link = *found->second;
  char chunk[kReadChunk];
  ssize_t got = recv(link.fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) return Close(id, true);  // the peer went; a half frame goes with it
  link.reader.Feed(std::string_view(chunk, static_cast<std::size_t>(got)));
  counters_.peakBufferedBytes = std::max(counters_.peakBufferedBytes, link.reader.buffered());
  Serve(id);
}

void DdeServerTransport::Serve(std::uint32_t id) {
  for (;;) {
    auto found = links_.find(id);
    if (found == links_.end()) return;
    Link& link = *found->second;
    if (link.busy || link.closing || link.outFrames.size() >= kMaxQueuedFramesPerLink) {
      UpdateReading(id, link);
      return;
    }
    Frame frame;
    FrameReader::Status status = link.reader.Next(frame);
    if (status == FrameReader::Status::NeedMore) {
      UpdateReading(id, link);
      return;
    }
    if (status == FrameReader::Status::Malformed) {
      ++counters_.malformedFrames;
      return Close(id, true);
    }
    if (!link.begun) {
      link.begun = true;
      // The first frame's time-out gives way to the idle one.
      loop_.SetTimer(TimerOwner(), id, idleTimeoutMs_, [this, id] { CloseIfIdle(id); });
    }
    link.busy = true;
    Answer answer = onFrame_(id, frame);
    ++counters_.framesServed;
    // The handler ran commands; the link may have gone meanwhile.
    found = links_.find(id);
    if (found == links_.end()) return;
    Link& after = *found->second;
    after.busy = false;
    after.lastTransaction = std::chrono::steady_clock::now();
    if (answer.reply) {
      if (std::optional<std::string> bytes = EncodeFrame(*answer.reply)) Send(after, *bytes);
    }
    if (answer.close) {
      after.closing = true;
      if (after.out.empty()) return Close(id, true);
    }
    if (after.writeWatch < 0 && !after.out.empty())
      after.writeWatch = loop_.WatchWritable(after.fd, [this, id] { Flush(id); });
  }
}

void DdeServerTransport::Account(std::size_t frames, std::size_t bytes, bool add) {
  if (add) {
    counters_.queuedFrames += frames;
    counters_.queuedBytes += bytes;
    counters_.peakQueuedFrames = std::max(counters_.peakQueuedFrames, counters_.queuedFrames);
    counters_.peakQueuedBytes = std::max(counters_.peakQueuedBytes, counters_.queuedBytes);
  } else {
    counters_.queuedFrames -= frames;
    counters_.queuedBytes -= bytes;
  }
}

void DdeServerTransport::Send(Link& link, const std::string& bytes) {
  std::size_t sent = 0;
  if (link.out.empty()) {
    while (sent < bytes.size()) {
      ssize_t put =
          send(link.fd, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;  // full, or the peer went: the read side will tell
      sent += static_cast<std::size_t>(put);
    }
    if (sent == bytes.size()) return;
  }
  std::size_t left = bytes.size() - sent;
  link.out.append(bytes, sent, left);
  link.outFrames.push_back(left);
  Account(1, left, true);
}

void DdeServerTransport::Flush(std::uint32_t id) {
  auto found = links_.find(id);
  if (found == links_.end()) return;
  Link& link = *found->second;
  while (!link.out.empty()) {
    ssize_t put = send(link.fd, link.out.data(), link.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put < 0 && (errno == EINTR)) continue;
    if (put < 0 && errno == EAGAIN) return;  // still full; called again when it takes more
    if (put <= 0) return Close(id, true);
    auto done = static_cast<std::size_t>(put);
    link.out.erase(0, done);
    Account(0, done, false);
    while (done > 0 && !link.outFrames.empty()) {
      std::size_t take = std::min(done, link.outFrames.front());
      link.outFrames.front() -= take;
      done -= take;
      if (link.outFrames.front() == 0) {
        link.outFrames.pop_front();
        Account(1, 0, false);
      }
    }
  }
  loop_.Unwatch(std::exchange(link.writeWatch, -1));
  if (link.closing) return Close(id, true);
  // What waited while the queue was full.
  Serve(id);
  if (onDrained_ && links_.count(id)) onDrained_(id);
}

long DdeServerTransport::PeerPid(std::uint32_t id) const {
  auto found = links_.find(id);
  return found == links_.end() ? 0 : corvane::PeerPid(found->second->fd);
}

bool DdeServerTransport::HasRoomToPush(std::uint32_t id) const {
  auto found = links_.find(id);
  return found != links_.end() && !found->second->closing && found->second->out.empty();
}

DdeServerTransport::PushOutcome DdeServerTransport::Push(std::uint32_t id, const Frame& frame) {
  auto found = links_.find(id);
  if (found == links_.end() || found->second->closing) return PushOutcome::Gone;
  Link& link = *found->second;
  if (!link.out.empty()) return PushOutcome::Full;
  std::optional<std::string> bytes = EncodeFrame(frame);
  if (!bytes) return PushOutcome::Gone;
  Send(link, *bytes);
  if (link.writeWatch < 0 && !link.out.empty())
    link.writeWatch = loop_.WatchWritable(link.fd, [this, id] { Flush(id); });
  return PushOutcome::Sent;
}

void DdeServerTransport::Close(std::uint32_t id, bool notify) {
  auto found = links_.find(id);
  if (found == links_.end()) return;
  Link& link = *found->second;
  if (link.readWatch >= 0) loop_.Unwatch(link.readWatch);
  if (link.writeWatch >= 0) loop_.Unwatch(link.writeWatch);
  loop_.KillTimer(TimerOwner(), id);
  Account(link.outFrames.size(), link.out.size(), false);
  close(link.fd);
  links_.erase(found);
  counters_.openLinks = links_.size();
  if (notify && onClose_) onClose_(id);
}

}  // namespace corvane
