#include "platform/io/LineReader.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/io/SignalPipe.h"
#include "platform/io/WriteAll.h"

namespace corvane {
namespace {

constexpr std::size_t kReadChunk = 4096;

}  // namespace

LineReader::LineReader(int fd, SignalPipe* signals, std::size_t limit)
    : fd_(fd), signals_(signals), limit_(limit) {}

bool LineReader::Fill() {
  for (;;) {
    if (signals_) {
      if (std::optional<int> caught = signals_->Take()) {
        pendingSignal_ = *caught;
        return true;
      }
    }
    struct pollfd fds[2] = {{fd_, POLLIN, 0}, {signals_ ? signals_->fd() : -1, POLLIN, 0}};
    int ready = poll(fds, signals_ ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (signals_ && (fds[1].revents & POLLIN)) continue;  // taken at the top
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      char chunk[kReadChunk];
      ssize_t got = read(fd_, chunk, sizeof chunk);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
  }
}

std::optional<LineReader::Result> LineReader::NextBuffered() {
  Result result;
  std::size_t end = buffer_.find('\n');
  if (skipping_) {
    if (end == std::string::npos) {
      buffer_.clear();
    } else {
      buffer_.erase(0, end + 1);
      skipping_ = false;
      result.status = Status::TooLong;
      return result;
    }
  } else if (end != std::string::npos) {
    if (end > limit_) {
      buffer_.erase(0, end + 1);
      result.status = Status::TooLong;
      return result;
    }
    result.line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    if (!result.line.empty() && result.line.back() == '\r') result.line.pop_back();
    result.status = Status::Line;
    return result;
  } else if (buffer_.size() > limit_) {
    buffer_.clear();
    skipping_ = true;
  }
  if (!ended_) return std::nullopt;
  // A last line without its line end still counts.
  if (!skipping_ && !buffer_.empty()) {
    result.line.swap(buffer_);
    if (!result.line.empty() && result.line.back() == '\r') result.line.pop_back();
    result.status = Status::Line;
    return result;
  }
  if (skipping_) {
    skipping_ = false;
    result.status = Status::TooLong;
    return result;
  }
  result.status = Status::End;
  return result;
}

void LineReader::ReadSome() {
  if (ended_) return;
  char chunk[kReadChunk];
  ssize_t got = read(fd_, chunk, sizeof chunk);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    ended_ = true;
    return;
  }
  buffer_.append(chunk, static_cast<std::size_t>(got));
}

std::optional<int> LineReader::TakeSignal() {
  if (pendingSignal_ == 0 && signals_) {
    if (std::optional<int> caught = signals_->Take()) pendingSignal_ = *caught;
  }
  if (pendingSignal_ == 0) return std::nullopt;
  return std::exchange(pendingSignal_, 0);
}

LineReader::Result LineReader::Next() {
  for (;;) {
    if (std::optional<int> signal = TakeSignal()) {
      Result result;
      result.status = Status::Signal;
      result.signalNumber = *signal;
      return result;
    }
    if (std::optional<Result> buffered = NextBuffered()) return std::move(*buffered);
    if (!Fill()) ended_ = true;
  }
}

OutputRoom::OutputRoom(int fd) : fd_(fd) {
  struct ::stat info {};
  if (::fstat(fd, &info) != 0) return;
  if (S_ISREG(info.st_mode) || (S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, 3))) {
    kind_ = Kind::Unbounded;  // a file, /dev/null
  } else if (S_ISFIFO(info.st_mode)) {
    const int size = ::fcntl(fd, F_GETPIPE_SZ);
    if (size > 0) {
      kind_ = Kind::Pipe;
      pipeSize_ = static_cast<std::size_t>(size);
    }
  }
}

bool OutputRoom::TakesWhole(std::size_t bytes) const {
  switch (kind_) {
    case Kind::Unbounded:
      return true;
    case Kind::Pipe: {
      // Only an empty pipe has all of its buffers free: one whose reader has
      // left part of a buffer unread may hold less than its size says.
      int unread = 0;
      return bytes <= pipeSize_ && ::ioctl(fd_, FIONREAD, &unread) == 0 && unread == 0;
    }
    case Kind::Unknown:
      break;
  }
  return false;
}

WriteResult WriteAllUnlessSignalled(int fd, std::string_view text, SignalPipe* signals,
                                    std::chrono::milliseconds patience, const OutputRoom* room) {
  if (!signals) {
    return {WriteAll(fd, text) ? WriteResult::Status::Written : WriteResult::Status::Failed};
  }
  if (room && !text.empty() && room->TakesWhole(text.size())) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno != EINTR && errno != EAGAIN) return {WriteResult::Status::Failed};
    if (written > 0) text.remove_prefix(static_cast<std::size_t>(written));
  }
  using Clock = std::chrono::steady_clock;
  // Set while a signal waits and the reader takes nothing: when the rest is
  // given up unless the reader takes more meanwhile.
  std::optional<Clock::time_point> giveUpAt;
  auto giveUp = [&]() -> std::optional<WriteResult> {
    if (std::optional<int> caught = signals->Take())
      return WriteResult{WriteResult::Status::Signal, *caught};
    giveUpAt.reset();  // taken by someone else meanwhile
    return std::nullopt;
  };
  while (!text.empty()) {
    int timeout = -1;
    if (giveUpAt) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*giveUpAt - Clock::now());
      if (left.count() <= 0) {
        if (std::optional<WriteResult> result = giveUp()) return *result;
        continue;
      }
      timeout = static_cast<int>(left.count());
    }
    // While the signal waits its turn only the output is watched: the pipe
    // stays readable.
    struct pollfd fds[2] = {{fd, POLLOUT, 0}, {signals->fd(), POLLIN, 0}};
    if (poll(fds, giveUpAt ? 1 : 2, timeout) < 0) {
      if (errno == EINTR) continue;
      return {WriteResult::Status::Failed};
    }
    if (fds[0].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) {
      // Once poll has said the output takes bytes, a pipe takes PIPE_BUF of
      // them without waiting; a gone reader shows up as a failed write.
      ssize_t written = write(fd, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
      if (written < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return {WriteResult::Status::Failed};
      }
      text.remove_prefix(static_cast<std::size_t>(written));
      if (written > 0) giveUpAt.reset();
      continue;
    }
    if (!giveUpAt && (fds[1].revents & POLLIN)) {
      if (patience.count() <= 0) {
        if (std::optional<WriteResult> result = giveUp()) return *result;
        continue;
      }
      giveUpAt = Clock::now() + patience;
    }
  }
  return {WriteResult::Status::Written};
}

}  // namespace corvane
