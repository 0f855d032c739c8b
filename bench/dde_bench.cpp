// An execute's round trip through our DDEML (client transaction, the
// server's loop, its callback and the answer) against a bare Unix-socket
// request and reply of the same bytes, side by side in this run. Target:
// the DDEML's round trip costs at most twice the bare one (the median of the
// rounds' ratios; the spread shown is their middle half).

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "Interleaved.h"
#include "Targets.h"
#include "TimesReporter.h"
#include "platform/dde/DdeFrame.h"
#include "platform/dde/Ddeml.h"
#include "platform/qt/QtMessageLoop.h"
#include "support/PollLoop.h"

namespace corvane {
namespace {

constexpr double kTargetRatio = 2.0;
constexpr int kRounds = 300;
constexpr int kTripsPerRound = 50;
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

// A server process of its own, as the DDE server is, answering each
// request's bytes with the reply's over a socket pair.
class BareServer {
 public:
  BareServer() : request_(ExecuteBytes()), reply_(ReplyBytes()), answer_(reply_.size(), '\0') {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string buffer(request_.size(), '\0');
      while (ReadExactly(fds[1], buffer.data(), buffer.size()))
        if (write(fds[1], reply_.data(), reply_.size()) <= 0) break;
      _exit(0);
    }
    close(fds[1]);
    fd_ = fds[0];
  }
  ~BareServer() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool RoundTrip() {
    return write(fd_, request_.data(), request_.size()) > 0 &&
           ReadExactly(fd_, answer_.data(), answer_.size());
  }

 private:
  std::string request_, reply_, answer_;
  int fd_ = -1;
  pid_t pid_ = -1;
};

// A DDE server in a process of its own, on the loop's main thread, and a
// conversation with it.
template <typename Loop>
class DdeServerProcess {
 public:
  explicit DdeServerProcess(std::string service) : client_(Machine(), nullptr) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      Serve(service, ready[1]);
    }
    close(ready[1]);
    char byte;
    [[maybe_unused]] ssize_t got = read(ready[0], &byte, 1);
    close(ready[0]);
    client_.InitializeClient(instance_);
    conversation_ =
        client_.DdeConnect(instance_, client_.DdeCreateStringHandle(instance_, service, 0),
                           client_.DdeCreateStringHandle(instance_, "PATH", 0), nullptr);
  }
  ~DdeServerProcess() {
    if (conversation_) client_.DdeDisconnect(conversation_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool RoundTrip() {
    std::uint32_t result = 0;
    benchmark::DoNotOptimize(client_.DdeClientTransaction(bytes_, conversation_, HSZ{}, CF_TEXT,
                                                          XTYP_EXECUTE, 3000, &result));
    return result == DDE_FACK;
  }

 private:
  [[noreturn]] static void Serve(const std::string& name, int ready) {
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
    HSZ service = ddeml.DdeCreateStringHandle(instance, name, 0);
    ddeml.DdeNameService(instance, service, HSZ{}, DNS_REGISTER);
    [[maybe_unused]] ssize_t put = write(ready, "x", 1);
    loop.Run();
    _exit(0);
  }

  Ddeml client_;
  std::uint32_t instance_ = 0;
  HCONV conversation_{};
  pid_t pid_ = -1;
  const std::string text_ = kText;
  const std::span<const std::uint8_t> bytes_{reinterpret_cast<const std::uint8_t*>(text_.c_str()),
                                             text_.size() + 1};
};

// The three side by side, round after round, a batch of round trips each
// (Interleaved.h): a slow spell of the machine falls on all of them alike,
// and the median of the rounds' ratios keeps it out of the comparison.
void BM_RoundTrips(benchmark::State& state) {
  BareServer bare;
  DdeServerProcess<QtMessageLoop> onQt("BenchQt");
  DdeServerProcess<testing::PollLoop> onPoll("BenchPoll");
  bool ok = true;
  auto batch = [&](auto& server) {
    return [&] {
      for (int i = 0; i < kTripsPerRound; ++i) ok = server.RoundTrip() && ok;
    };
  };
  std::vector<std::vector<double>> times;
  for (auto _ : state) times = RoundTimes(kRounds, {batch(bare), batch(onQt), batch(onPoll)});
  if (!ok) state.SkipWithError("a round trip failed");
  const std::vector<double> ratios = RoundRatios(times[1], times[0]);
  state.counters["bare"] = Median(times[0]) / kTripsPerRound;
  state.counters["dde"] = state.counters["bare"] * Median(ratios);
  state.counters["ddeOnPollLoop"] = state.counters["bare"] * MedianRatio(times[2], times[0]);
  state.counters["ratioLow"] = Quantile(ratios, 0.25);
  state.counters["ratioHigh"] = Quantile(ratios, 0.75);
}
BENCHMARK(BM_RoundTrips)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
  const std::string name = "BM_RoundTrips/iterations:1/real_time";
  std::optional<Targets::Range> spread;
  if (auto low = reporter.Counter(name, "ratioLow"), high = reporter.Counter(name, "ratioHigh");
      low && high)
    spread = Targets::Range{*low, *high};
  targets.Compare("DDEML execute round trip / bare Unix-socket one", reporter.Counter(name, "dde"),
                  reporter.Counter(name, "bare"), kTargetRatio, spread);
  targets.Show("the same on the tests' poll loop", reporter.Counter(name, "ddeOnPollLoop"),
               reporter.Counter(name, "bare"), "what the DDEML itself costs");
  std::error_code error;
  std::filesystem::remove_all(root, error);
  return targets.ExitCode();
}
