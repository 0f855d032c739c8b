// The corvane program's console on a temporary machine.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppMachine.h"
#include "app/CorvaneProcess.h"
#include "platform/machine/MachineFolder.h"
#include "ui/ConsoleFrontend.h"

namespace corvane::testing {
namespace {

class ConsoleProgramTest : public ::testing::Test {
 protected:
  std::unique_ptr<CorvaneProcess> Start(const std::filesystem::path& folder) {
    return std::make_unique<CorvaneProcess>(
        std::vector<std::string>{"--console", "--machine", folder.string()}, machine.ErrorFile());
  }

  AppMachine machine;
};

TEST_F(ConsoleProgramTest, TheBannerOpensASessionThatStartedAndOnlySuchASession) {
  auto started = Start(machine.folder());
  started->CloseInput();
  EXPECT_EQ(started->Wait(), 0);
  std::string out = started->RestOfOutput();
  EXPECT_EQ(out.find(kConsoleBanner), 0u) << out;
  EXPECT_LT(out.find(kConsoleBanner), out.find("C:\\A inserted in path.")) << out;

  // A copy of the machine whose image is foreign (the test's own machine
  // stays mapped here).
  const std::filesystem::path damaged = machine.root() / "damaged";
  std::filesystem::copy(machine.folder(), damaged, std::filesystem::copy_options::recursive);
  AppMachine::WriteHostFile(damaged / kMachineImageName, "not a machine image at all");
  auto failed = Start(damaged);
  failed->CloseInput();
  EXPECT_EQ(failed->Wait(), 1);
  out = failed->RestOfOutput();
  EXPECT_NE(out.find("+- Corvane "), std::string::npos) << out;
  EXPECT_EQ(out.find(kConsoleBanner.substr(0, 20)), std::string::npos) << out;
}

}  // namespace
}  // namespace corvane::testing
