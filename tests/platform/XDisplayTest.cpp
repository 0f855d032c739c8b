// An X display counts as reachable only when a connection to it succeeds:
// a display name alone, or one of a server that is not there, is not enough.

#include <gtest/gtest.h>

#include <string>

#include "platform/dosbox/DosBoxSession.h"
#include "platform/dosbox/XDisplay.h"
#include "support/XvfbServer.h"

namespace corvane::testing {
namespace {

TEST(XDisplayTest, NamesWithoutAServerAreNotReachable) {
  for (const char* display : {"", "nonsense", ":", ":x", ":-1", "unix:", ":65000", ":65000.0"}) {
    EXPECT_FALSE(XDisplayReachable(display)) << display;
  }
}

TEST(XDisplayTest, AServerOfItsOwnIsReachableUntilItEnds) {
  if (!HostProgramInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  XvfbServer server;
  const std::string display = server.display();
  ASSERT_FALSE(display.empty()) << "Xvfb gave no display";
  EXPECT_TRUE(XDisplayReachable(display));
  EXPECT_TRUE(XDisplayReachable("unix" + display + ".0"));
  server.Stop();
  EXPECT_FALSE(XDisplayReachable(display));
}

}  // namespace
}  // namespace corvane::testing
