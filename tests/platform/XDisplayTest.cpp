// An X display counts as reachable only when a connection to it succeeds:
// a display name alone, or one of a server that is not there, is not enough.

#include <gtest/gtest.h>

#include <string>

#include "platform/dosbox/DosBoxSession.h"
#include "platform/dosbox/XDisplay.h"
#include "support/XvfbSession.h"

namespace corvane::testing {
namespace {

TEST(XDisplayTest, NamesWithoutAServerAreNotReachable) {
  for (const char* display : {"", "nonsense", ":", ":x", ":-1", "unix:", ":65000", ":65000.0"}) {
    EXPECT_FALSE(XDisplayReachable(display)) << display;
  }
}

TEST(XDisplayTest, AServerOfItsOwnIsReachableUntilItEnds) {
  XvfbSession server(std::vector<std::string>{});
  if (auto skip = server.SkipReason()) GTEST_SKIP() << *skip;
  const std::string display = server.display();
  EXPECT_TRUE(XDisplayReachable(display));
  EXPECT_TRUE(XDisplayReachable("unix" + display + ".0"));
  server.Stop();
  EXPECT_FALSE(XDisplayReachable(display));
}

}  // namespace
}  // namespace corvane::testing
