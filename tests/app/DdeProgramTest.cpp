// The running corvane as the machine's DDE server, driven by the built
// corvane-dde and by second copies of corvane.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppMachine.h"
#include "app/CorvaneProcess.h"
#include "app/DosSessionProcess.h"
#include "platform/dde/DdeClientLink.h"
#include "platform/dde/DdeServerTransport.h"
#include "platform/dde/DdeSocketFolder.h"
#include "tool/DdeTool.h"
#include "ui/batch/Json.h"

namespace corvane::testing {
namespace {

std::filesystem::path DdeToolBinary() {
  return std::filesystem::path(CORVANE_BINARY_DIR) / "apps" / "corvane-dde";
}

class DdeProgramTest : public ::testing::Test {
 protected:
  // Each run names this test's machine first, so the tool looks for a server there and nowhere
  // else. The words come by value, so the insert changes only this call's copy and the clients'
  // threads share none of it.
  DosRun Dde(std::vector<std::string> words) {
    words.insert(words.begin(), {"--machine", machine.folder().string()});
    return RunToolProgram(DdeToolBinary(), machine.root(), std::move(words));
  }

  AppMachine machine;
};

// Eight separate processes send one SET execute each at the same time; afterwards the environment
// must hold all eight variables, with none lost or doubled.
TEST_F(DdeProgramTest, ClientsAtOnceAreAllServedAndTheBlockStaysWhole) {
  CorvaneProcess program(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  // The first result line comes before any request is sent. Waiting for it keeps the clients from
  // starting ahead of the program.
  ASSERT_TRUE(program.Result());
  constexpr int kClients = 8;
  // Sized before the threads start: each thread writes its own element and the vector never
  // reallocates, so no lock is needed.
  std::vector<DosRun> runs(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] {
      runs[static_cast<std::size_t>(i)] =
          Dde({"Corvane", "SET", "execute", "V" + std::to_string(i) + "=" + std::to_string(i)});
    });
  for (std::thread& client : clients) client.join();
  for (const DosRun& run : runs) EXPECT_EQ(run.code, kDdeToolDone) << run.err;

  // Service, topic and item are in small letters here, yet the answer names the variable in
  // capitals: client 3 set V3=3, so v3 gives "V3=3".
  DosRun request = Dde({"corvane", "set", "request", "v3"});
  EXPECT_EQ(request.code, kDdeToolDone) << request.err;
  EXPECT_EQ(request.out, "V3=3\n");
  EXPECT_EQ(Dde({"Corvane", "Other", "request", "x"}).code, kDdeToolTopicRefused);

  // One result carries both the environment and the list of DDE transactions, so both checks below
  // read the same answer.
  JsonValue next = program.Request(R"({"type":"mode"})");
  std::vector<std::string> environment;
  for (const JsonValue& text : next.Find("environment")->Items())
    environment.push_back(text.AsString());
  for (int i = 0; i < kClients; ++i) {
    std::string expected = "V" + std::to_string(i) + "=" + std::to_string(i);
    EXPECT_EQ(std::count(environment.begin(), environment.end(), expected), 1) << expected;
  }
  // The list can hold other types of transaction too, such as the request made above, so only the
  // executes are counted.
  int executes = 0;
  for (const JsonValue& entry : next.Find("dde")->Items())
    if (entry.Find("type")->AsString() == "execute") ++executes;
  EXPECT_EQ(executes, kClients);

  // Once the program has ended nobody serves the machine.
  program.CloseInput();
  EXPECT_EQ(program.Wait(), 0);
  DosRun after = Dde({"Corvane", "PATH", "request", "PATH"});
  EXPECT_EQ(after.code, kDdeToolNoServer);
  EXPECT_NE(after.err.find("no program serves Corvane"), std::string::npos) << after.err;
}

// A connect frame names the service the peer means: the running copy's
// library answers only its own service's, before its callback sees it.
TEST_F(DdeProgramTest, AConnectNamingAnotherServiceIsRefusedBelowTheCallback) {
  CorvaneProcess program(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  ASSERT_TRUE(program.Result());
  struct Case {
    std::string service;
    bool accepted;
  };
  const Case cases[] = {
      {"Corvane", true}, {"corvane", true}, {"Other", false}, {"", false}, {"CorvaneX", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    int fd = -1;
    ASSERT_EQ(DdeSocketFolder::Open(machine.folder()).value().Connect("Corvane", fd, 3000),
              DdeSocketFolder::ConnectOutcome::Connected);
    DdeClientLink link(fd);
    Frame connect{FrameKind::Connect, 1, 0, 0, "PATH", c.service};
    Frame answer;
    ASSERT_EQ(link.Transact(connect, FrameKind::ConnectReply, answer, 3000),
              DdeClientLink::Outcome::Answered);
    EXPECT_EQ(answer.status, c.accepted ? 1 : 0);
  }
  // Only the two that named the service reached the server's callback.
  JsonValue next = program.Request(R"({"type":"mode"})");
  int connects = 0;
  for (const JsonValue& entry : next.Find("dde")->Items())
    if (entry.Find("type")->AsString() == "connect") ++connects;
  EXPECT_EQ(connects, 2);
  program.CloseInput();
  EXPECT_EQ(program.Wait(), 0);
}

// Whether this build (and so the programs it built) runs under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The user and system time a process has had, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string skipped;
  for (int field = 3; field < 14; ++field) fields >> skipped;
  long user = 0, system = 0;
  fields >> user >> system;
  return user + system;
}

// A running copy that runs out of file descriptors refuses new peers with
// "no room" instead of spinning on its listener, which stays readable.
TEST_F(DdeProgramTest, OutOfDescriptorsTheServerRefusesPeersAndDoesNotSpin) {
  // The sanitizers probe memory through a pipe when they check a virtual
  // call; a sanitized program with no descriptor left fails that check
  // falsely. The library's own test covers the sanitized build.
  if (kSanitized) GTEST_SKIP() << "a sanitized program cannot run out of descriptors";
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit low = before;
  low.rlim_cur = 40;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  CorvaneProcess program(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  ASSERT_TRUE(program.Result()) << program.ErrorOutput();

  // Conversations until the program has no descriptor left for one more.
  std::vector<std::unique_ptr<DdeClientLink>> held;
  DdeClientLink::Outcome last = DdeClientLink::Outcome::Answered;
  while (last == DdeClientLink::Outcome::Answered && held.size() < 64) {
    int fd = -1;
    ASSERT_EQ(DdeSocketFolder::Open(machine.folder()).value().Connect("Corvane", fd, 3000),
              DdeSocketFolder::ConnectOutcome::Connected);
    auto link = std::make_unique<DdeClientLink>(fd);
    Frame connect{FrameKind::Connect, 1, 0, 0, "PATH", "Corvane"};
    Frame answer;
    last = link->Transact(connect, FrameKind::ConnectReply, answer, 3000);
    if (last == DdeClientLink::Outcome::Answered) held.push_back(std::move(link));
  }
  EXPECT_EQ(last, DdeClientLink::Outcome::NoRoom);
  EXPECT_LT(held.size(), 40u);

  // One more that only waits in the queue of connections: a spinning
  // server would burn a core on it.
  int waiting = -1;
  DdeSocketFolder::Open(machine.folder()).value().Connect("Corvane", waiting, 3000);
  const long ticksBefore = CpuTicks(program.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const long ticks = CpuTicks(program.pid()) - ticksBefore;
  EXPECT_LT(ticks, sysconf(_SC_CLK_TCK) / 4) << "CPU ticks in one second: " << ticks;
  if (waiting >= 0) close(waiting);

  // With descriptors again, the program serves.
  held.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kAcceptBackoffMs));
  DosRun request = Dde({"Corvane", "SET", "request", "COMSPEC"});
  EXPECT_EQ(request.code, kDdeToolDone) << request.err;
  program.CloseInput();
  EXPECT_EQ(program.Wait(), 0);
}

TEST_F(DdeProgramTest, ACopyStartedAfterOneWasKilledTakesOverItsSocket) {
  auto killed =
      std::make_unique<CorvaneProcess>(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  ASSERT_TRUE(killed->Result());
  // SIGKILL cannot be caught, so the program gets no chance to remove its socket.
  kill(killed->pid(), SIGKILL);
  killed->Wait();
  // The dead copy's socket is still there, and nobody answers on it.
  ASSERT_TRUE(std::filesystem::exists(machine.folder() / "dde" / "CORVANE"));
  EXPECT_EQ(Dde({"Corvane", "SET", "request", "PATH"}).code, kDdeToolNoServer);

  // Its own error file, so that the empty error output checked at the end is this copy's alone.
  CorvaneProcess next(machine.BatchArguments({}), machine.ErrorFile("stderr-next"));
  ASSERT_TRUE(next.Result());
  DosRun request = Dde({"Corvane", "SET", "request", "COMSPEC"});
  EXPECT_EQ(request.code, kDdeToolDone) << request.err;
  EXPECT_EQ(request.out, "COMSPEC=C:\\DOS\\COMMAND.COM\n");
  next.CloseInput();
  EXPECT_EQ(next.Wait(), 0);
  EXPECT_EQ(next.ErrorOutput(), "");
}

TEST_F(DdeProgramTest, AForwardedUnhideReachesTheRunningCopysWindow) {
  CorvaneProcess program(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  ASSERT_TRUE(program.Result());
  // Request also reads the result of /HIDE, so the later mode result shows just what came after
  // it.
  program.Request("/HIDE");
  CorvaneProcess second(machine.BatchArguments({"/UNHIDE"}), machine.ErrorFile("stderr-second"));
  // The second copy must have ended before the mode request is sent; otherwise that result could
  // be written before the unhide arrives.
  EXPECT_EQ(second.Wait(), 0);
  JsonValue next = program.Request(R"({"type":"mode"})");
  EXPECT_EQ(WriteJson(*next.Find("requests")), R"(["unhide"])");
  program.CloseInput();
  EXPECT_EQ(program.Wait(), 0);
}

// After an execute the caption shows the command: a path command line
// whole, an assignment as it went into the block, its name in capitals.
TEST_F(DdeProgramTest, TheCaptionAfterAnExecuteShowsTheCommandAsItRan) {
  CorvaneProcess program(machine.BatchArguments({}), machine.ErrorFile("stderr"));
  ASSERT_TRUE(program.Result());
  struct Case {
    const char* topic;
    const char* text;
    const char* caption;
  };
  for (const Case& c :
       {Case{"SET", "foo=bar baz", "FOO=bar baz"}, Case{"PATH", "+c:\temp /n", "+c:\temp /n"}}) {
    SCOPED_TRACE(c.text);
    DosRun run = Dde({"Corvane", c.topic, "execute", c.text});
    EXPECT_EQ(run.code, kDdeToolDone) << run.err;
    JsonValue next = program.Request(R"({"type":"timer","fields":["window"]})");
    EXPECT_EQ(FieldText(*next.Find("window"), "caption"), c.caption);
  }
  program.CloseInput();
  EXPECT_EQ(program.Wait(), 0);
}

TEST_F(DdeProgramTest, TheConsoleServesAnExecuteWhileItWaitsAtItsPrompt) {
  CorvaneProcess console({"--console", "--machine", machine.folder().string()},
                         machine.ErrorFile("stderr"));
  // Until the console has started and registered its service.
  DosRun run;
  // Only "no server" is tried again, up to 200 times with 20 ms between tries. Any other code ends
  // the loop and is judged below.
  for (int i = 0; i < 200; ++i) {
    run = Dde({"Corvane", "PATH", "execute", "+C:\\TEMP"});
    if (run.code != kDdeToolNoServer) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(run.code, kDdeToolDone) << run.err;
  // RestOfOutput reads until the pipe ends, so the console's input is closed and its end awaited
  // first.
  console.CloseInput();
  EXPECT_EQ(console.Wait(), 0);
  std::string out = console.RestOfOutput();
  // The output of the execute, its figures and a fresh prompt.
  std::size_t added = out.find("C:\\TEMP added to path.");
  ASSERT_NE(added, std::string::npos) << out;
  // Both searches start at the execute's own output, so a prompt printed at start-up does not
  // count.
  EXPECT_NE(out.find("\nEnvSize ", added), std::string::npos) << out;
  EXPECT_NE(out.find("PATH> ", added), std::string::npos) << out;
}

}  // namespace
}  // namespace corvane::testing
