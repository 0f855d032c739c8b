#include "platform/dde/DdeClientLink.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

DdeClientLink::DdeClientLink(int fd) : fd_(fd) {}

DdeClientLink::~DdeClientLink() {
  close(fd_);
}

void DdeClientLink::SendDisconnect() {
  if (broken_) return;
  Frame frame;
  frame.kind = FrameKind::Disconnect;
  if (std::optional<std::string> bytes = EncodeFrame(frame)) [[maybe_unused]]
    ssize_t put = send(fd_, bytes->data(), bytes->size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

static long long DeadlineAfter(unsigned timeoutMs) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             (Clock::now() + std::chrono::milliseconds(timeoutMs)).time_since_epoch())
      .count();
}

DdeClientLink::Outcome DdeClientLink::SendAll(const std::string& bytes, long long deadlineMs) {
  const Clock::time_point deadline{std::chrono::milliseconds(deadlineMs)};
  // Sent at once where the socket takes it; waited for only when full.
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t put = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) {
      broken_ = true;
      // A server that refuses us may close before our frame is sent; one
      // that went has not seen a whole frame of it.
      Outcome gone = WhyGone();
      return gone == Outcome::ServerGone ? Outcome::Unread : gone;
    }
    pollfd out = {fd_, POLLOUT, 0};
    int ready = poll(&out, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      broken_ = true;
      return Outcome::Broken;
    }
    if (ready == 0) {
      // What was sent of the frame cannot be taken back.
      if (sent > 0) broken_ = true;
      return Outcome::TimedOut;
    }
  }
  return Outcome::Answered;
}

DdeClientLink::Outcome DdeClientLink::ReadSome(long long deadlineMs) {
  const Clock::time_point deadline{std::chrono::milliseconds(deadlineMs)};
  for (;;) {
    pollfd in = {fd_, POLLIN, 0};
    int ready = poll(&in, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      broken_ = true;
      return Outcome::Broken;
    }
    if (ready == 0) return Outcome::TimedOut;
    char chunk[4096];
    ssize_t got = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      broken_ = true;
      // A Unix socket closed with bytes of ours still unread resets; one
      // closed after it read them ends plainly. The server carries out
      // every whole frame it reads, so only the reset says for certain
      // that this request never ran.
      return got < 0 && errno == ECONNRESET ? Outcome::Unread : Outcome::ServerGone;
    }
    reader_.Feed(std::string_view(chunk, static_cast<std::size_t>(got)));
    return Outcome::Answered;
  }
}

DdeClientLink::Outcome DdeClientLink::Post(const Frame& frame, unsigned timeoutMs) {
  if (broken_) return Outcome::Broken;
  std::optional<std::string> bytes = EncodeFrame(frame);
  if (!bytes) return Outcome::Broken;
  return SendAll(*bytes, DeadlineAfter(timeoutMs));
}

DdeClientLink::Outcome DdeClientLink::Transact(Frame& request, FrameKind answerKind, Frame& answer,
                                               unsigned timeoutMs) {
  if (broken_) return Outcome::Broken;
  const long long deadline = DeadlineAfter(timeoutMs);
  request.transaction = nextTransaction_++;
  std::optional<std::string> bytes = EncodeFrame(request);
  if (!bytes) return Outcome::Broken;
  if (Outcome sent = SendAll(*bytes, deadline); sent != Outcome::Answered) return sent;

  for (;;) {
    Frame frame;
    FrameReader::Status status = reader_.Next(frame);
    if (status == FrameReader::Status::Malformed) {
      broken_ = true;
      return Outcome::Broken;
    }
    if (status == FrameReader::Status::Frame) {
      if (frame.kind == FrameKind::Disconnect) {
        broken_ = true;
        return frame.status == kDisconnectNoRoom ? Outcome::NoRoom : Outcome::ServerGone;
      }
      // Data of a link, for whoever asks for it next.
      if (frame.kind == FrameKind::AdviseData) {
        advises_.push_back(std::move(frame));
        continue;
      }
      // An earlier request's late answer.
      if (frame.transaction != request.transaction) continue;
      if (frame.kind != answerKind) {
        broken_ = true;
        return Outcome::Broken;
      }
      answer = std::move(frame);
      return Outcome::Answered;
    }
    if (Outcome read = ReadSome(deadline); read != Outcome::Answered) return read;
  }
}

DdeClientLink::Outcome DdeClientLink::NextAdvise(Frame& advise, unsigned timeoutMs) {
  const long long deadline = DeadlineAfter(timeoutMs);
  for (;;) {
    if (!advises_.empty()) {
      advise = std::move(advises_.front());
      advises_.pop_front();
      return Outcome::Answered;
    }
    if (broken_) return Outcome::ServerGone;
    Frame frame;
    FrameReader::Status status = reader_.Next(frame);
    if (status == FrameReader::Status::Malformed) {
      broken_ = true;
      return Outcome::Broken;
    }
    if (status == FrameReader::Status::Frame) {
      if (frame.kind == FrameKind::Disconnect) {
        broken_ = true;
        return Outcome::ServerGone;
      }
      // Late answers of transactions that timed out are skipped.
      if (frame.kind == FrameKind::AdviseData) advises_.push_back(std::move(frame));
      continue;
    }
    if (Outcome read = ReadSome(deadline); read != Outcome::Answered) return read;
  }
}

DdeClientLink::Outcome DdeClientLink::WhyGone() {
  for (;;) {
    Frame frame;
    FrameReader::Status status = reader_.Next(frame);
    if (status == FrameReader::Status::Frame) {
      if (frame.kind == FrameKind::Disconnect && frame.status == kDisconnectNoRoom)
        return Outcome::NoRoom;
      continue;
    }
    if (status == FrameReader::Status::Malformed) return Outcome::ServerGone;
    char chunk[4096];
    ssize_t got = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Outcome::ServerGone;
    reader_.Feed(std::string_view(chunk, static_cast<std::size_t>(got)));
  }
}

}  // namespace corvane
