// The shared environment under load: a running corvane edits the path while
// two DOS sessions of this process (the code corvane-dos runs) set and
// remove variables, and the real corvane-dos sets one now and then. Every
// look at the master block finds it well-formed, and at the end every
// side's last write of each variable is there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "app/AppMachine.h"
#include "app/DosSessionProcess.h"
#include "env/EnvironmentBlock.h"
#include "platform/machine/guest/GuestEnvironment.h"
#include "tool/DosSession.h"

extern char** environ;

namespace corvane::testing {
namespace {

constexpr int kOperations = 10000;
constexpr int kDirectories = 7;  // 10 000 toggles leave four of them in the path
constexpr int kNamesPerSession = 12;
constexpr int kBatch = 200;   // requests written before their results are read
constexpr int kToolRuns = 5;  // runs of the real corvane-dos

// corvane --batch with pipes; results are counted by their lines.
class BatchChild {
 public:
  explicit BatchChild(const std::vector<std::string>& arguments, const std::filesystem::path& err) {
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = (std::filesystem::path(CORVANE_BINARY_DIR) / "apps" / "corvane").string();
    std::vector<std::string> args = arguments;
    std::vector<char*> argv{program.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~BatchChild() {
    if (input_ >= 0) close(input_);
    close(output_);
    int status;
    waitpid(pid_, &status, 0);
  }
  bool Send(const std::string& text) {
    return write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // Reads until count more result lines have come; false when output ends.
  bool ReadResults(int count) {
    while (count > 0) {
      char chunk[65536];
      struct pollfd fd = {output_, POLLIN, 0};
      if (poll(&fd, 1, 60000) <= 0) return false;
      const ssize_t got = read(output_, chunk, sizeof chunk);
      if (got <= 0) return false;
      for (ssize_t i = 0; i < got; ++i) count -= chunk[i] == '\n';
    }
    return true;
  }
  int Finish() {
    close(input_);
    input_ = -1;
    char chunk[4096];
    while (read(output_, chunk, sizeof chunk) > 0) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

// What is wrong with the master block's bytes, or nothing.
std::string Problem(std::span<const uint8_t> bytes) {
  const auto env = GuestEnvironment::Read(bytes);
  if (!env) return "no closing empty string inside the block";
  std::set<std::string> names;
  static const std::set<std::string> known = {"COMSPEC", "PROMPT", "PATH",
                                              "TEMP",    "windir", "TOOL"};
  for (const std::string& text : env->strings()) {
    const auto equals = text.find('=');
    if (equals == 0 || equals == std::string::npos) return "a string without a name: " + text;
    const std::string name = text.substr(0, equals);
    if (!names.insert(name).second) return "twice: " + name;
    if (!known.count(name) && name.rfind("S1_", 0) != 0 && name.rfind("S2_", 0) != 0)
      return "a stranger: " + text;
  }
  return {};
}

TEST(SharedEnvironmentStressTest, EveryoneSeesWholeBlocksAndTheLastWritesStay) {
  AppMachine machine;
  const auto driveC = machine.machine().drives().at('C');
  for (int i = 0; i < kDirectories; ++i)
    std::filesystem::create_directories(driveC / ("P" + std::to_string(i)));
  BatchChild corvane(machine.BatchArguments(), machine.ErrorFile());
  ASSERT_TRUE(corvane.ReadResults(1)) << "corvane did not start";

  std::atomic<bool> done{false};
  std::atomic<int> looks{0};
  std::string problem;
  std::thread checker([&] {
    auto session = DosSession::Open(machine.folder());
    ASSERT_TRUE(session) << session.error();
    while (!done) {
      // Between two looks the lock is left to the others a moment: a lock
      // taken again at once by the same looker would starve them (flock
      // promises no order).
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      MemoryLock::Hold hold(session.value().machine().memoryLock());
      auto blocks = session.value().FindBlocks();
      ASSERT_TRUE(blocks) << blocks.error();
      const auto bytes = session.value().machine().image().Linear().subspan(
          blocks.value().master * 16u, blocks.value().masterCapacity);
      if (std::string found = Problem(bytes); !found.empty()) {
        problem = found;
        return;
      }
      ++looks;
    }
  });

  // Each session's last write of each of its names.
  using Model = std::map<std::string, std::optional<std::string>>;
  auto session = [&](const std::string& prefix, Model& model) {
    auto dos = DosSession::Open(machine.folder());
    ASSERT_TRUE(dos) << dos.error();
    for (int i = 0; i < kOperations; ++i) {
      const std::string name = prefix + std::to_string(i * 7 % kNamesPerSession);
      if (i % 3 == 2) {
        ASSERT_TRUE(dos.value().Remove(name));
        model[name] = std::nullopt;
      } else {
        const std::string value = std::to_string(i);
        auto set = dos.value().Set(name + "=" + value);
        ASSERT_TRUE(set && set.value() == ENV_DONE) << name;
        model[name] = value;
      }
    }
  };
  Model first, second;
  std::thread one([&] { session("S1_", first); });
  std::thread two([&] { session("S2_", second); });

  // Corvane adds and removes directories of the path.
  std::vector<bool> inPath(kDirectories, false);
  std::vector<int> order;  // directories in path order
  int toolRuns = 0;
  for (int sent = 0; sent < kOperations;) {
    std::string lines;
    const int count = std::min(kBatch, kOperations - sent);
    for (int k = 0; k < count; ++k, ++sent) {
      const int directory = sent * 5 % kDirectories;
      const bool add = !inPath[directory];
      inPath[directory] = add;
      if (add) {
        order.push_back(directory);
      } else {
        std::erase(order, directory);
      }
      lines += std::string(R"({"type":"command","fields":["exited"],"text":")") +
               (add ? "+" : "-") + "C:\\\\P" + std::to_string(directory) + "\"}\n";
    }
    ASSERT_TRUE(corvane.Send(lines));
    ASSERT_TRUE(corvane.ReadResults(count));
    if (toolRuns < kToolRuns && sent % (kOperations / kToolRuns) == 0) {
      const DosRun run = RunDosTool(machine.root(), {"--machine", machine.folder().string(), "set",
                                                     "TOOL=" + std::to_string(++toolRuns)});
      EXPECT_EQ(run.code, 0) << run.err;
    }
  }
  one.join();
  two.join();
  done = true;
  checker.join();
  EXPECT_EQ(problem, "");
  EXPECT_GT(looks.load(), 0);

  // Corvane's last path and every session's last writes are there.
  auto dos = DosSession::Open(machine.folder());
  ASSERT_TRUE(dos);
  auto strings = dos.value().Environment();
  ASSERT_TRUE(strings);
  std::map<std::string, std::string> found;
  for (const std::string& text : strings.value()) {
    found[text.substr(0, text.find('='))] = text.substr(text.find('=') + 1);
  }
  std::string path = "C:\\A;C:\\B;C:\\DOS";
  for (int directory : order) path += ";C:\\P" + std::to_string(directory);
  EXPECT_EQ(found["PATH"], path);
  EXPECT_EQ(found["TOOL"], std::to_string(kToolRuns));
  for (const Model* model : {&first, &second}) {
    for (const auto& [name, value] : *model) {
      if (value) {
        EXPECT_EQ(found[name], *value) << name;
      } else {
        EXPECT_FALSE(found.count(name)) << name;
      }
    }
  }
  EXPECT_EQ(corvane.Finish(), 0);
}

}  // namespace
}  // namespace corvane::testing
