/*
 * Runs the DDE command-line tool against a live server in the same process and checks its exit
 * code, its output and its error text. Run puts the machine folder in front of the arguments and
 * serves the poll loop while the tool works. Calling the tool without that loop gives a server
 * that accepts a connection but stays silent. The last test fills the server's connections first,
 * then checks that the tool and the command-line forwarder are both turned away quickly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "app/DdeServer.h"
#include "app/ForwardCommandLine.h"
#include "platform/dde/DdeSocketFolder.h"
#include "platform/dde/Ddeml.h"
#include "support/PollLoop.h"
#include "support/RecordingFrontend.h"
#include "support/ServeWhile.h"
#include "support/TempFolder.h"
#include "tool/DdeTool.h"

namespace corvane {
namespace {

// The server's port of the main window: one variable, and every command
// done.
class QuietWindow : public DdeServerWindow {
 public:
  void SetCaption(std::string_view) override {}
  void FlashCaption(bool) override {}
  void SetCommandEditText(std::string_view) override {}
  void SetCommandBuffer(std::string_view) override {}
  std::string CommandBuffer() const override { return std::string(); }
  void RunCommand(unsigned command) override { commands.push_back(command); }
  // The comparison is exact, so the request for "path" in the table succeeds only because the name
  // arrives here in upper case.
  std::optional<std::string> FindVariableString(std::string_view name) override {
    if (name == "PATH") return "PATH=C:\\DOS";
    return std::nullopt;
  }
  void AppendTranscript(std::string_view) override {}
  std::vector<unsigned> commands;
};

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

class DdeToolTest : public ::testing::Test {
 protected:
  // The arguments are taken by value, so the --machine pair goes into a copy and the caller's
  // table row stays as it was.
  ToolRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--machine", machine.root().string()});
    ToolRun run{};
    std::ostringstream out, err;
    // The tool blocks until it has its answer, so the server's loop has to run beside it. The exit
    // code is written in the callback and read after ServeWhile has returned.
    testing::ServeWhile(loop, [&] { run.code = RunDdeTool(args, out, err); });
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  testing::TempFolder machine{"corvane-ddetool"};
  testing::PollLoop loop;
  Ddeml ddeml{machine.root(), &loop};
  QuietWindow window;
  DdeServer server{ddeml, window};
};

TEST_F(DdeToolTest, RequestsAndExecutesWithTheirExitCodes) {
  ASSERT_TRUE(server.RegisterDdeService());
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string errPart;
  };
  // The rows give a distinct exit code to each way of failing: no data or no acknowledgement, a
  // refused topic, no server, a text that is too long, and wrong usage. The rows of 128 and 127
  // characters stand on either side of the length limit.
  const std::vector<Case> cases = {
      {{"Corvane", "SET", "request", "path"}, kDdeToolDone, "PATH=C:\\DOS\n", ""},
      {{"corvane", "System", "request", "Status"}, kDdeToolDone, "Server is READY\n", ""},
      {{"Corvane", "System", "request", "ItemList"},
       kDdeToolNotDone,
       "",
       "has no data for ItemList"},
      {{"Corvane", "PATH", "execute", "+C:\\TEMP"}, kDdeToolDone, "", ""},
      {{"Corvane", "SET", "execute", "X=1"}, kDdeToolDone, "", ""},
      {{"Corvane", "System", "execute", "/D"}, kDdeToolNotDone, "", "did not acknowledge"},
      {{"Corvane", "Dirkeep", "request", "PATH"},
       kDdeToolTopicRefused,
       "",
       "refused the topic Dirkeep"},
      {{"Nobody", "PATH", "request", "PATH"}, kDdeToolNoServer, "", "no program serves Nobody"},
      {{"Corvane", "PATH", "execute", std::string(128, 'x')},
       kDdeToolTooLong,
       "",
       "longer than 127"},
      {{"Corvane", "PATH", "execute", std::string(127, 'x')}, kDdeToolDone, "", ""},
      {{"Corvane", "PATH", "poke", "x"}, kDdeToolUsage, "", "unknown action 'poke'"},
      {{"Corvane", "PATH", "request"}, kDdeToolUsage, "", "expected SERVICE TOPIC"},
      {{"", "PATH", "request", "x"}, kDdeToolUsage, "", "1 to 255 characters"},
  };
  for (const Case& c : cases) {
    // Every row has at least three arguments, so args[2] exists even in the row that lacks its
    // item. The last argument is cut to 20 characters to keep the long x texts out of the trace.
    SCOPED_TRACE(c.args[2] + " " + c.args.back().substr(0, 20));
    ToolRun run = Run(c.args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(run.out, c.out);
    if (c.errPart.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    }
  }
  // Three executes reach the window: +C:\TEMP as 101, X=1 as 109 and the 127 x's as 101. The
  // execute on System and the text of 128 characters leave no command behind.
  EXPECT_EQ(window.commands, (std::vector<unsigned>{101, 109, 101}));
}

TEST_F(DdeToolTest, AServerThatDoesNotAnswerIsATimeOut) {
  ASSERT_TRUE(server.RegisterDdeService());
  // Nobody runs the server's loop: its kernel takes the connection, and the
  // answer never comes.
  std::ostringstream out, err;
  // Called directly, not through Run, because Run would serve the loop. The test therefore lasts
  // as long as the tool's wait of 3000 ms.
  int code = RunDdeTool({"--machine", machine.root().string(), "Corvane", "PATH", "execute", "/D"},
                        out, err);
  EXPECT_EQ(code, kDdeToolTimedOut);
  EXPECT_NE(err.str().find("did not answer within 3000 ms"), std::string::npos) << err.str();
}

// While every place of the server is taken, both clients say so at once.
TEST_F(DdeToolTest, AServerWithEveryPlaceTakenRefusesAtOnceAndTheClientsSaySo) {
  ASSERT_TRUE(server.RegisterDdeService());
  DdeSocketFolder folder = DdeSocketFolder::Open(machine.root()).value();
  std::vector<int> taken;
  testing::ServeWhile(loop, [&] {
    // Bare connections are enough to use up the places; no conversation is opened on them. The
    // loop stops at the first failure, and the size check below then tells how far it got.
    for (std::size_t i = 0; i < kMaxLinks; ++i) {
      int fd = -1;
      if (folder.Connect("Corvane", fd, 1000) != DdeSocketFolder::ConnectOutcome::Connected) break;
      taken.push_back(fd);
    }
  });
  ASSERT_EQ(taken.size(), kMaxLinks);

  auto start = std::chrono::steady_clock::now();
  ToolRun run = Run({"Corvane", "PATH", "execute", "/D"});
  EXPECT_EQ(run.code, kDdeToolNoRoom);
  EXPECT_NE(run.err.find("Corvane has no room for another conversation"), std::string::npos)
      << run.err;
  // The limit is well below the 3000 ms the tool waits for a silent server, so a pass means it was
  // refused and did not time out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));

  testing::RecordingFrontend boxes;
  ForwardOutcome outcome;
  // This Ddeml acts as the client and has no loop of its own; the server's loop is served around
  // the call.
  Ddeml second(machine.root(), nullptr);
  testing::ServeWhile(loop, [&] { outcome = ForwardCommandLine(second, "/D", boxes, 100); });
  EXPECT_EQ(outcome, ForwardOutcome::NoRoom);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kForwardNoRoomText);
  // Neither the tool's /D nor the forwarded one got as far as the window.
  EXPECT_TRUE(window.commands.empty());
  // The connections stay open until here, because closing one earlier could free a place for the
  // clients under test.
  for (int fd : taken) close(fd);
}

}  // namespace
}  // namespace corvane
