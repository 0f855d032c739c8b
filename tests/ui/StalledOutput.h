#pragma once
// An output pipe whose reader takes nothing: it is full to the brim before
// the test writes to it. Should the writer wait for the reader after all,
// the reader goes away after a few seconds, so that the wait ends in a
// failed write and the test fails rather than hangs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace corvane::testing {

class StalledOutput {
 public:
  StalledOutput() {
    EXPECT_EQ(pipe(fds_), 0);
    int flags = fcntl(fds_[1], F_GETFL);
    fcntl(fds_[1], F_SETFL, flags | O_NONBLOCK);
    const std::string chunk(4096, 'x');
    while (write(fds_[1], chunk.data(), chunk.size()) > 0) {
    }
    fcntl(fds_[1], F_SETFL, flags);
    rescue_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (!ended_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) {
        close(fds_[0]);
        readClosed_ = true;
      }
    });
  }
  ~StalledOutput() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    rescue_.join();
    if (!readClosed_) close(fds_[0]);
    close(fds_[1]);
  }
  StalledOutput(const StalledOutput&) = delete;
  StalledOutput& operator=(const StalledOutput&) = delete;

  int writeEnd() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool readClosed_ = false;
  std::thread rescue_;
};

}  // namespace corvane::testing
