#pragma once
// A message loop for tests of layers that never see Qt: the same contract
// as the program's loop (MessageLoop.h), on poll(). Posted messages first,
// then readable descriptors, and a timer's tick only when neither waits.

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/loop/MessageLoop.h"

namespace corvane::testing {

class PollLoop final : public MessageLoop {
 public:
  using Clock = std::chrono::steady_clock;

  int WatchReadable(int fd, Handler handler) override {
    int id = nextWatchId_++;
    watches_[id] = {fd, POLLIN, std::move(handler)};
    return id;
  }
  int WatchWritable(int fd, Handler handler) override {
    int id = nextWatchId_++;
    watches_[id] = {fd, POLLOUT, std::move(handler)};
    return id;
  }
  void Unwatch(int watchId) override { watches_.erase(watchId); }

  void SetTimer(std::uintptr_t owner, unsigned id, unsigned intervalMs, Handler onTick) override {
    auto interval = std::chrono::milliseconds(intervalMs == 0 ? 10 : intervalMs);
    timers_[{owner, id}] = {interval, Clock::now() + interval, std::move(onTick)};
  }
  bool KillTimer(std::uintptr_t owner, unsigned id) override {
    return timers_.erase({owner, id}) > 0;
  }

  void Post(Handler handler) override { posted_.push_back(std::move(handler)); }

  void PostQuit(int exitCode) override {
    if (runs_.empty()) {
      pendingQuit_ = exitCode;
    } else {
      runs_.back().quit = exitCode;
    }
  }

  int Run() override {
    if (pendingQuit_) return *std::exchange(pendingQuit_, std::nullopt);
    runs_.push_back({nullptr, std::nullopt});
    while (!Ending()) Turn(-1);
    int code = *runs_.back().quit;
    runs_.pop_back();
    return code;
  }

  bool RunUntil(const std::function<bool()>& done) override {
    if (done()) return true;
    if (pendingQuit_) return false;
    runs_.push_back({&done, std::nullopt});
    while (!Ending()) Turn(-1);
    std::optional<int> quit = runs_.back().quit;
    runs_.pop_back();
    if (!quit) return true;
    PostQuit(*quit);  // handed on to the run around this one
    return false;
  }

  // One turn without waiting: a posted message, the readable descriptors,
  // or the due ticks. False when nothing was there.
  bool RunOnce() { return Turn(0); }

 private:
  struct Watch {
    int fd;
    short events;
    Handler handler;
  };
  struct Timer {
    Clock::duration interval;
    Clock::time_point next;
    Handler onTick;
  };
  using TimerKey = std::pair<std::uintptr_t, unsigned>;
  struct Running {
    const std::function<bool()>* done;  // none for Run
    std::optional<int> quit;
  };

  // The innermost run has its quit, or its condition holds: it serves
  // nothing more.
  bool Ending() const {
    const Running& innermost = runs_.back();
    return innermost.quit || (innermost.done && (*innermost.done)());
  }

  bool Turn(int waitMs) {
    if (!posted_.empty()) {
      Handler handler = std::move(posted_.front());
      posted_.pop_front();
      handler();
      return true;
    }
    std::vector<pollfd> fds;
    std::vector<int> ids;
    for (const auto& [id, watch] : watches_) {
      fds.push_back({watch.fd, watch.events, 0});
      ids.push_back(id);
    }
    int timeout = waitMs;
    if (!timers_.empty()) {
      Clock::time_point first = Clock::time_point::max();
      for (const auto& [key, timer] : timers_) first = std::min(first, timer.next);
      auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
      int untilTick = static_cast<int>(std::max<long long>(0, left));
      timeout = timeout < 0 ? untilTick : std::min(timeout, untilTick);
    }
    int ready = poll(fds.data(), fds.size(), timeout);
    bool served = false;
    for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
      if (!runs_.empty() && Ending()) return true;
      if (!(fds[i].revents & (POLLIN | POLLOUT | POLLHUP | POLLERR | POLLNVAL))) continue;
      auto found = watches_.find(ids[i]);
      if (found == watches_.end()) continue;
      Handler handler = found->second.handler;
      handler();
      served = true;
    }
    if (served || !posted_.empty()) return true;
    Clock::time_point now = Clock::now();
    std::vector<TimerKey> due;
    for (const auto& [key, timer] : timers_)
      if (timer.next <= now) due.push_back(key);
    for (const TimerKey& key : due) {
      if (!runs_.empty() && Ending()) return true;
      auto found = timers_.find(key);
      if (found == timers_.end()) continue;
      found->second.next = now + found->second.interval;
      Handler handler = found->second.onTick;
      handler();
      served = true;
    }
    return served;
  }

  std::map<int, Watch> watches_;
  int nextWatchId_ = 1;
  std::map<TimerKey, Timer> timers_;
  std::deque<Handler> posted_;
  std::vector<Running> runs_;
  std::optional<int> pendingQuit_;
};

}  // namespace corvane::testing
