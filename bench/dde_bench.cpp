// An execute's round trip through our DDEML (client transaction, the
// server's loop, its callback and the answer) against a bare Unix-socket
// request and reply of the same bytes, both measured in this run. Target:
// the DDEML's round trip costs at most twice the bare one.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <span>
#include <string>

#include "Targets.h"
#include "TimesReporter.h"
#include "platform/dde/DdeFrame.h"
#include "platform/dde/Ddeml.h"
#include "platform/qt/QtMessageLoop.h"
#include "support/PollLoop.h"

namespace corvane {
namespace {

constexpr double kTargetRatio = 2.0;
constexpr char kDdeName[] = "DdeExecuteRoundTrip";
constexpr char kBaselineName[] = "BareSocketRoundTrip";
const std::string kText = "+C:\\WINDOWS\\SYSTEM /D";

std::filesystem::path& Machine() {
  static std::filesystem::path path;
  return path;
}

// The bytes the DDEML sends and answers for one execute.
std::string ExecuteBytes() {
  return *EncodeFrame(Frame{FrameKind::Execute, 1, 0, 0, "", kText + '\0'});
}
std::string ReplyBytes() {
  return *EncodeFrame(Frame{FrameKind::ExecuteReply, 1, 0, DDE_FACK, "", ""});
}

bool ReadExactly(int fd, char* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, into + got, size - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void BareSocketRoundTrip(benchmark::State& state) {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  const std::string request = ExecuteBytes();
  const std::string reply = ReplyBytes();
  // A server process of its own, as the DDE server is.
  pid_t server = fork();
  if (server == 0) {
    close(fds[0]);
    std::string buffer(request.size(), '\0');
    while (ReadExactly(fds[1], buffer.data(), buffer.size()))
      if (write(fds[1], reply.data(), reply.size()) <= 0) break;
    _exit(0);
  }
  close(fds[1]);
  std::string answer(reply.size(), '\0');
  for (auto _ : state) {
    if (write(fds[0], request.data(), request.size()) <= 0) break;
    ReadExactly(fds[0], answer.data(), answer.size());
  }
  close(fds[0]);
  waitpid(server, nullptr, 0);
}

template <typename Loop>
void DdeExecuteRoundTrip(benchmark::State& state) {
  int ready[2];
  if (pipe(ready) != 0) return;
  // The server in a process of its own, on the loop's main thread.
  pid_t server = fork();
  if (server == 0) {
    close(ready[0]);
    EnsureQtApplication();
    Loop loop;
    Ddeml ddeml(Machine(), &loop);
    std::uint32_t instance = 0;
    ddeml.DdeInitialize(
        instance,
        [&](unsigned type, unsigned, HCONV, HSZ, HSZ, HDDEDATA data, std::uintptr_t,
            std::uintptr_t) {
          if (type == XTYP_CONNECT) return kDdeTrue;
          if (type == XTYP_DISCONNECT) loop.PostQuit(0);
          if (type != XTYP_EXECUTE) return HDDEDATA{};
          // The server takes the text as the program's does.
          std::uint8_t buffer[128];
          ddeml.DdeGetData(data, buffer, 0);
          return HDDEDATA{DDE_FACK};
        },
        0, 0);
    HSZ service = ddeml.DdeCreateStringHandle(instance, "Bench", 0);
    ddeml.DdeNameService(instance, service, HSZ{}, DNS_REGISTER);
    [[maybe_unused]] ssize_t put = write(ready[1], "x", 1);
    loop.Run();
    _exit(0);
  }
  close(ready[1]);
  char byte;
  [[maybe_unused]] ssize_t got = read(ready[0], &byte, 1);
  close(ready[0]);

  Ddeml client(Machine(), nullptr);
  std::uint32_t instance = 0;
  client.InitializeClient(instance);
  HCONV conversation =
      client.DdeConnect(instance, client.DdeCreateStringHandle(instance, "Bench", 0),
                        client.DdeCreateStringHandle(instance, "PATH", 0), nullptr);
  std::string text = kText;
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                      text.size() + 1);
  for (auto _ : state) {
    std::uint32_t result = 0;
    benchmark::DoNotOptimize(client.DdeClientTransaction(bytes, conversation, HSZ{}, CF_TEXT,
                                                         XTYP_EXECUTE, 3000, &result));
    if (result != DDE_FACK) state.SkipWithError("not acknowledged");
  }
  client.DdeDisconnect(conversation);
  waitpid(server, nullptr, 0);
}

BENCHMARK(BareSocketRoundTrip)->UseRealTime();
// The program's server runs on Qt's loop; the tests' loop shows what the
// DDEML itself costs.
BENCHMARK(DdeExecuteRoundTrip<QtMessageLoop>)->Name(kDdeName)->UseRealTime();
BENCHMARK(DdeExecuteRoundTrip<testing::PollLoop>)
    ->Name("DdeExecuteRoundTripOnPollLoop")
    ->UseRealTime();

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  std::random_device random;
  std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("corvane-dde-bench-" + std::to_string(getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(root);
  Machine() = root;

  TimesReporter reporter;
  if (!RunBenchmarks(argc, argv, reporter)) return 1;
  Targets targets(reporter);
  targets.AtMost("DDEML execute round trip / bare Unix-socket one",
                 std::string(kDdeName) + "/real_time", std::string(kBaselineName) + "/real_time",
                 kTargetRatio);
  std::error_code error;
  std::filesystem::remove_all(root, error);
  return targets.ExitCode();
}
