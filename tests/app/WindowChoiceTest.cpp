// Which front end corvane starts: the window where a display can be used,
// the console (and a word on how to get the window) where none can.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "app/AppMachine.h"
#include "app/CorvaneProcess.h"

namespace corvane::testing {
namespace {

constexpr std::string_view kConsoleBanner = "Corvane v1.31 console";

class WindowChoiceTest : public ::testing::Test {
 protected:
  std::filesystem::path ErrorFile() { return machine.folder() / "stderr.txt"; }
  AppMachine machine;
};

TEST_F(WindowChoiceTest, WithoutADisplayTheConsoleStartsAndSaysHowToGetTheWindow) {
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> frontend;
    std::string notice;
  };
  const Case cases[] = {
      {{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, {}, "no display"},
      // A display that nobody serves.
      {{"DISPLAY=:97", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"}, {}, "cannot be reached"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.frontend;
    arguments.insert(arguments.end(), {"--machine", machine.folder().string()});
    CorvaneProcess corvane(arguments, ErrorFile(), c.environment);
    EXPECT_TRUE(corvane.ReadUntil(std::string(kConsoleBanner))) << c.notice;
    corvane.CloseInput();
    EXPECT_EQ(corvane.Wait(), 0);
    EXPECT_NE(corvane.ErrorOutput().find(c.notice), std::string::npos) << corvane.ErrorOutput();
    machine.ExpectSwitchedOff();
  }
}

// Asked for by name, the window is the only front end: without a display
// the program ends with why, before it touches the machine.
TEST_F(WindowChoiceTest, TheWindowAskedForWithoutADisplayEndsWithAUsageError) {
  const MachineState start = machine.State();
  CorvaneProcess corvane({"--window", "--machine", machine.folder().string()}, ErrorFile(),
                         {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
  EXPECT_EQ(corvane.Wait(), 2);
  EXPECT_EQ(corvane.RestOfOutput(), "");
  const std::string error = corvane.ErrorOutput();
  EXPECT_NE(error.find("--window: no display"), std::string::npos) << error;
  EXPECT_EQ(error.find("starts instead"), std::string::npos) << error;
  EXPECT_EQ(machine.State().masterBytes, start.masterBytes);
  machine.ExpectSwitchedOff();
}

// A second copy without a display hands its command line on: it says that,
// and nothing of a console it never starts.
TEST_F(WindowChoiceTest, ASecondCopyWithoutADisplaySaysOnlyWhatItDid) {
  CorvaneProcess running(machine.BatchArguments(), machine.ErrorFile("stderr-running"));
  ASSERT_TRUE(running.Result());
  CorvaneProcess second({"--machine", machine.folder().string(), "--", "+C:\\TEMP"}, ErrorFile(),
                        {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(second.RestOfOutput().find(kConsoleBanner), std::string::npos);
  EXPECT_EQ(second.ErrorOutput(), "corvane: The machine is in use by Corvane (pid " +
                                      std::to_string(running.pid()) +
                                      "): the command line went to it.\n");
  running.CloseInput();
  EXPECT_EQ(running.Wait(), 0);
}

TEST_F(WindowChoiceTest, WithADisplayTheWindowRunsUntilTheSessionEnds) {
  const uint16_t bootWord = machine.State().win386Word;
  CorvaneProcess corvane({"--window", "--machine", machine.folder().string()}, ErrorFile(),
                         {"QT_QPA_PLATFORM=offscreen", "DISPLAY=", "WAYLAND_DISPLAY="});
  // The start switches the machine over; then the window waits for the user.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (machine.State().win386Word == bootWord && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  machine.ExpectSwitchedOn();
  kill(corvane.pid(), SIGTERM);
  EXPECT_EQ(corvane.Wait(), 0);
  machine.ExpectSwitchedOff();
  EXPECT_EQ(corvane.RestOfOutput().find(kConsoleBanner), std::string::npos);
  EXPECT_EQ(corvane.ErrorOutput().find("console starts"), std::string::npos)
      << corvane.ErrorOutput();
}

}  // namespace
}  // namespace corvane::testing
