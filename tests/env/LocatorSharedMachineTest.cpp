// Two processes on one machine: each maps the image on its own, and each sees
// the other's writes to the master block at once, without opening it again.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "env/MasterEnvLocator.h"
#include "platform/HostTempFolder.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/guest/GuestEnvironment.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "support/RecordingFrontend.h"

namespace corvane::testing {
namespace {

// Appends a string to the block in place, as a DOS program would.
bool Append(std::span<uint8_t> block, const std::string& text) {
  const auto env = GuestEnvironment::Read(block);
  if (!env) return false;
  const std::size_t at = env->strings().empty() ? 0 : env->endMarker() + 1;
  if (at + text.size() + 2 > block.size()) return false;
  std::copy(text.begin(), text.end(), block.begin() + at);
  block[at + text.size()] = 0;
  block[at + text.size() + 1] = 0;
  return true;
}

bool Holds(std::span<uint8_t> block, const std::string& text) {
  const auto env = GuestEnvironment::Read(block);
  return env &&
         std::find(env->strings().begin(), env->strings().end(), text) != env->strings().end();
}

// The master block of a machine folder, through a session of this process.
struct Session {
  explicit Session(const std::filesystem::path& folder) : machine(MachineFolder::Open(folder)) {
    if (!machine) return;
    kernel.emplace(machine.value().image());
    if (LocateMasterEnvironment(*kernel, frontend, location) != 0) return;
    if (auto bytes =
            kernel->Bytes(location.masterSelector, 0, static_cast<uint32_t>(location.capacity))) {
      block = *bytes;
    }
  }
  MachineResult<MachineFolder> machine;
  std::optional<MachineKernel> kernel;
  RecordingFrontend frontend;
  MasterEnvLocation location;
  std::span<uint8_t> block;
};

TEST(LocatorSharedMachineTest, TwoProcessesSeeEachOthersWritesToTheMasterBlock) {
  HostTempFolder temp;
  const auto folder = temp.path() / "machine";
  ASSERT_TRUE(CreateDefaultMachine(folder).ok());
  Session parent(folder);
  ASSERT_FALSE(parent.block.empty());

  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child maps the machine for itself and finds the same block.
    Session session(folder);
    char signal = 0;
    int status = 0;
    if (session.block.empty() || !Append(session.block, "CHILD=1")) status = 1;
    if (::write(toParent[1], "c", 1) != 1) status = 2;
    if (::read(toChild[0], &signal, 1) != 1) status = 3;
    if (status == 0 && !Holds(session.block, "PARENT=1")) status = 4;
    ::_exit(status);
  }
  char signal = 0;
  ASSERT_EQ(::read(toParent[0], &signal, 1), 1);
  EXPECT_TRUE(Holds(parent.block, "CHILD=1"));
  EXPECT_TRUE(Append(parent.block, "PARENT=1"));
  ASSERT_EQ(::write(toChild[1], "p", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);

  // A third session, opened afresh, finds both strings in the file.
  Session later(folder);
  EXPECT_TRUE(Holds(later.block, "CHILD=1"));
  EXPECT_TRUE(Holds(later.block, "PARENT=1"));
}

}  // namespace
}  // namespace corvane::testing
