#pragma once
// Runs the loop of a server on this thread while client runs on another,
// and returns once the client is done: a client's DDE calls block, so the
// server has to go on serving meanwhile.

#include <unistd.h>

#include <functional>
#include <thread>

#include "platform/loop/MessageLoop.h"

namespace corvane::testing {

inline void ServeWhile(MessageLoop& loop, const std::function<void()>& client) {
  int done[2];
  if (pipe(done) != 0) return;
  int watch = loop.WatchReadable(done[0], [&] { loop.PostQuit(0); });
  std::thread thread([&] {
    client();
    char byte = 1;
    [[maybe_unused]] ssize_t put = write(done[1], &byte, 1);
  });
  loop.Run();
  thread.join();
  loop.Unwatch(watch);
  close(done[0]);
  close(done[1]);
}

}  // namespace corvane::testing
