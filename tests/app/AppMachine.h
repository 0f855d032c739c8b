#pragma once
// A default machine in a temporary folder for tests of the program, and a
// session of the test process on it that reads what the program leaves in
// the machine's memory: the master block, WIN386's environment word, the
// top PDB's and every task's.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "env/MasterEnvLocator.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/folder/DumpImport.h"
#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/guest/GuestEnvironment.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "platform/text/Profile.h"
#include "settings/SettingsStore.h"
#include "support/RecordingFrontend.h"
#include "support/TempFolder.h"

namespace corvane::testing {

// What the machine's memory says about the switch.
struct MachineState {
  std::vector<uint8_t> firstMegabyte;
  std::vector<uint8_t> masterBytes;
  std::vector<std::string> masterStrings;
  uint16_t win386Word = 0;
  uint16_t topPdbEnvironment = 0;
  std::vector<uint16_t> taskEnvironments;
};

class AppMachine {
 public:
  // The first shell's PATH is C:\DOS; C:\A and C:\B exist and autowin.pth
  // lists them.
  AppMachine() {
    DefaultMachineOptions options;
    options.shellEnvironment = {"COMSPEC=C:\\DOS\\COMMAND.COM", "PROMPT=$P$G", "PATH=C:\\DOS",
                                "TEMP=C:\\TEMP"};
    Open(CreateDefaultMachine(folder_, options));
  }
  // A machine made from a raw dump of a DOS PC's memory; C:\A and C:\B exist
  // and autowin.pth lists them, as above.
  explicit AppMachine(const std::filesystem::path& dump) { Open(ImportDump(dump, folder_)); }
  // The machine is closed before its folder goes.
  ~AppMachine() {
    kernel_.reset();
    machine_.reset();
  }
  AppMachine(const AppMachine&) = delete;
  AppMachine& operator=(const AppMachine&) = delete;

 private:
  void Open(MachineResult<MachineFolder> made) {
    if (!made) {
      ADD_FAILURE() << made.error();
      return;
    }
    machine_ = std::make_unique<MachineFolder>(std::move(made).value());
    std::filesystem::path driveC = machine_->drives().at('C');
    std::filesystem::create_directories(driveC / "A");
    std::filesystem::create_directories(driveC / "B");
    std::filesystem::create_directories(driveC / "PTH");
    WriteHostFile(driveC / "PTH" / "autowin.pth", "C:\\A\r\nC:\\B\r\n");
    kernel_ = std::make_unique<MachineKernel>(machine_->image());
    RecordingFrontend frontend;
    if (LocateMasterEnvironment(*kernel_, frontend, location_) != 0 || !location_.win386EnvWord) {
      ADD_FAILURE() << "the test machine's master environment is not found";
    }
    // A test that writes to a program that died must fail, not end.
    signal(SIGPIPE, SIG_IGN);
  }

 public:
  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& root() const { return temp_.root(); }
  MachineFolder& machine() { return *machine_; }
  Kernel& kernel() { return *kernel_; }
  const MasterEnvLocation& location() const { return location_; }

  void WriteSetting(std::string_view key, std::string_view value) {
    ASSERT_TRUE(WritePrivateProfileString(kSettingsSection, key, value, machine_->settingsFile()));
  }

  static void WriteHostFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string ReadHostFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The batch program on this machine, with the words of its command line.
  std::vector<std::string> BatchArguments(const std::vector<std::string>& words = {}) const {
    std::vector<std::string> arguments = {"--batch", "--machine", folder_.string()};
    if (!words.empty()) {
      arguments.push_back("--");
      arguments.insert(arguments.end(), words.begin(), words.end());
    }
    return arguments;
  }
  std::filesystem::path ErrorFile(std::string_view name = "stderr") const {
    return temp_.root() / std::string(name);
  }

  MachineState State() {
    MachineState state;
    std::span<uint8_t> linear = machine_->image().Linear();
    state.firstMegabyte.assign(linear.begin(), linear.begin() + kFirstMegabyte);
    auto capacity = static_cast<uint32_t>(location_.capacity);
    if (auto bytes = kernel_->Bytes(location_.masterSelector, 0, capacity)) {
      state.masterBytes.assign(bytes->begin(), bytes->end());
      if (auto env = GuestEnvironment::Read(*bytes)) state.masterStrings = env->strings();
    }
    state.win386Word =
        kernel_->ReadWord(location_.win386EnvWord->selector, location_.win386EnvWord->offset)
            .value_or(0);
    state.topPdbEnvironment = kernel_->ReadWord(location_.topPdb, 0x2C).value_or(0);
    for (uint16_t tdb = static_cast<uint16_t>(kernel_->GetCurrentTask() >> 16); tdb != 0;
         tdb = kernel_->ReadWord(tdb, 0x00).value_or(0)) {
      uint16_t pdb = kernel_->ReadWord(tdb, 0x60).value_or(0);
      state.taskEnvironments.push_back(kernel_->ReadWord(pdb, 0x2C).value_or(0));
      if (state.taskEnvironments.size() > 64) break;
    }
    return state;
  }

  // The master block holds Windows' environment and everybody points at it.
  void ExpectSwitchedOn() {
    MachineState state = State();
    EXPECT_EQ(state.win386Word, location_.masterSegment);
    // The program's own selector for the master block: based on its paragraph.
    EXPECT_EQ(kernel_->GetSelectorBase(state.topPdbEnvironment),
              std::optional<uint32_t>(uint32_t{location_.masterSegment} * 16));
    ASSERT_FALSE(state.taskEnvironments.empty());
    for (uint16_t environment : state.taskEnvironments)
      EXPECT_EQ(environment, state.topPdbEnvironment);
  }

  // Everybody points at their own environments again.
  void ExpectSwitchedOff() {
    MachineState state = State();
    EXPECT_EQ(state.win386Word, location_.win386SavedEnv);
    EXPECT_EQ(state.topPdbEnvironment, location_.windowsEnvSelector);
    ASSERT_FALSE(state.taskEnvironments.empty());
    for (uint16_t environment : state.taskEnvironments)
      EXPECT_EQ(environment, location_.windowsEnvSelector);
  }

 private:
  TempFolder temp_{"corvane-app"};
  std::filesystem::path folder_ = temp_.root() / "machine";
  std::unique_ptr<MachineFolder> machine_;
  std::unique_ptr<MachineKernel> kernel_;
  MasterEnvLocation location_;
};

}  // namespace corvane::testing
