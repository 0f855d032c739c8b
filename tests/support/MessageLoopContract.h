#pragma once
// What every message loop must do (MessageLoop.h), as typed tests: each
// loop's test file instantiates them with
// INSTANTIATE_TYPED_TEST_SUITE_P(Name, MessageLoopContract, LoopType).

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/MessageLoop.h"

namespace corvane::testing {

template <typename Loop>
class MessageLoopContract : public ::testing::Test {
 protected:
  Loop loop;
  std::vector<std::string> seen;
};

TYPED_TEST_SUITE_P(MessageLoopContract);

TYPED_TEST_P(MessageLoopContract, PostedMessagesRunInOrderAndTheQuitEndsTheRun) {
  auto& loop = this->loop;
  auto& seen = this->seen;
  loop.Post([&] {
    seen.push_back("a");
    loop.Post([&] { seen.push_back("c"); });
    loop.Post([&] {
      loop.PostQuit(7);
      seen.push_back("quit posted");  // the handler still runs to its end
    });
  });
  loop.Post([&] { seen.push_back("b"); });
  EXPECT_EQ(loop.Run(), 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "quit posted"}));
}

TYPED_TEST_P(MessageLoopContract, AQuitPostedBeforeTheRunEndsItAtOnce) {
  this->loop.PostQuit(3);
  EXPECT_EQ(this->loop.Run(), 3);
  // Taken once: the next run needs a quit of its own.
  this->loop.Post([&] { this->loop.PostQuit(4); });
  EXPECT_EQ(this->loop.Run(), 4);
}

TYPED_TEST_P(MessageLoopContract, TheQuitEndsOnlyTheRunThatPostedIt) {
  auto& loop = this->loop;
  auto& seen = this->seen;
  loop.Post([&] {
    loop.Post([&] { loop.PostQuit(1); });
    seen.push_back("inner " + std::to_string(loop.Run()));
    loop.Post([&] { loop.PostQuit(2); });
  });
  EXPECT_EQ(loop.Run(), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"inner 1"}));
}

TYPED_TEST_P(MessageLoopContract, AReadableDescriptorCallsItsHandlerUntilUnwatched) {
  auto& loop = this->loop;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "xy", 2), 2);
  std::string got;
  int watch = -1;
  watch = loop.WatchReadable(fds[0], [&] {
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    got.push_back(c);
    if (got.size() == 2) {
      // Removed from within its own handler.
      loop.Unwatch(watch);
      loop.Post([&] { loop.PostQuit(0); });
    }
  });
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(got, "xy");
  close(fds[0]);
  close(fds[1]);
}

TYPED_TEST_P(MessageLoopContract, ATickWaitsForEverythingElseAndLateTicksComeOutAsOne) {
  auto& loop = this->loop;
  auto& seen = this->seen;
  int ticks = 0;
  loop.SetTimer(1, 5, 10, [&] {
    ++ticks;
    seen.push_back("tick");
    if (ticks == 1) {
      // Busy for several intervals: the ticks that fall due meanwhile are one.
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      return;
    }
    EXPECT_TRUE(loop.KillTimer(1, 5));
    loop.PostQuit(0);
  });
  // Messages that keep coming past the timer's due time all go first.
  int posts = 0;
  std::function<void()> busy = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    seen.push_back("post");
    if (++posts < 15) loop.Post(busy);
  };
  loop.Post(busy);
  EXPECT_EQ(loop.Run(), 0);
  std::vector<std::string> expected(15, "post");
  expected.insert(expected.end(), {"tick", "tick"});
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(loop.KillTimer(1, 5));
}

TYPED_TEST_P(MessageLoopContract, SettingATimerAgainReplacesItsHandler) {
  auto& loop = this->loop;
  auto& seen = this->seen;
  loop.SetTimer(9, 1, 10, [&] { seen.push_back("old"); });
  loop.SetTimer(9, 1, 10, [&] {
    seen.push_back("new");
    loop.KillTimer(9, 1);
    loop.PostQuit(0);
  });
  // Another owner's timer of the same id is another timer.
  loop.SetTimer(8, 1, 1000, [&] { seen.push_back("other owner"); });
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"new"}));
  EXPECT_TRUE(loop.KillTimer(8, 1));
}

// The modal loop of a dialog: nested in the handler that opened it, it
// serves messages, descriptors and ticks until its condition holds, and
// what comes after that waits for the run around it.
TYPED_TEST_P(MessageLoopContract, AModalRunServesEverythingUntilItsConditionHolds) {
  auto& loop = this->loop;
  auto& seen = this->seen;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  bool ended = false;
  int watch = -1;
  loop.Post([&] {
    seen.push_back("open");
    watch = loop.WatchReadable(fds[0], [&] {
      char c;
      ASSERT_EQ(read(fds[0], &c, 1), 1);
      seen.push_back("read");
    });
    loop.SetTimer(1, 2, 10, [&] {
      seen.push_back("tick");
      loop.KillTimer(1, 2);
      loop.Post([&] {
        seen.push_back("end");
        ended = true;
        loop.Post([&] { seen.push_back("after the modal run"); });
      });
    });
    // Modal runs nest: an inner one that is done at once does not run.
    EXPECT_TRUE(loop.RunUntil([] { return true; }));
    EXPECT_TRUE(loop.RunUntil([&] { return ended; }));
    seen.push_back("closed");
    loop.Post([&] { loop.PostQuit(5); });
  });
  EXPECT_EQ(loop.Run(), 5);
  EXPECT_EQ(seen, (std::vector<std::string>{"open", "read", "tick", "end", "closed",
                                            "after the modal run"}));
  loop.Unwatch(watch);
  close(fds[0]);
  close(fds[1]);
}

TYPED_TEST_P(MessageLoopContract, AQuitEndsTheModalRunsAndTheRunAroundThem) {
  auto& loop = this->loop;
  auto& seen = this->seen;
  loop.Post([&] {
    loop.Post([&] { loop.PostQuit(9); });
    bool inner = loop.RunUntil([&] {
      seen.push_back("asked");
      return false;
    });
    seen.push_back(inner ? "inner done" : "inner quit");
  });
  EXPECT_EQ(loop.Run(), 9);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "inner quit");
  // A quit that waits ends a modal run at once, and still waits for Run.
  loop.PostQuit(4);
  EXPECT_FALSE(loop.RunUntil([] { return false; }));
  EXPECT_EQ(loop.Run(), 4);
}

REGISTER_TYPED_TEST_SUITE_P(MessageLoopContract, AModalRunServesEverythingUntilItsConditionHolds,
                            AQuitEndsTheModalRunsAndTheRunAroundThem,
                            PostedMessagesRunInOrderAndTheQuitEndsTheRun,
                            AQuitPostedBeforeTheRunEndsItAtOnce, TheQuitEndsOnlyTheRunThatPostedIt,
                            AReadableDescriptorCallsItsHandlerUntilUnwatched,
                            ATickWaitsForEverythingElseAndLateTicksComeOutAsOne,
                            SettingATimerAgainReplacesItsHandler);

}  // namespace corvane::testing
