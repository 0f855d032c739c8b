#pragma once
// A small synthetic machine for the locator and switch tests: an image in
// memory, laid by MachineBuilder piece by piece, with a kernel session and a
// recording front end.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "env/MasterEnvLocator.h"
#include "platform/machine/folder/MachineBuilder.h"
#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/guest/GuestMcb.h"
#include "platform/machine/image/MachineImage.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "support/RecordingFrontend.h"

namespace corvane::testing {

constexpr uint16_t kDosMcb = 0x0100;
constexpr char kWin386Path[] = "C:\\WINDOWS\\SYSTEM\\WIN386.EXE";

// Gives an image the state of a new one again, from a copy of its new header.
inline void ResetImage(MachineImage& image, const std::vector<uint8_t>& newHeader) {
  const auto header = image.Header();
  auto linear = image.Linear();
  std::fill(linear.begin(), linear.begin() + 0x100000, uint8_t{0});
  std::fill(linear.begin() + header.heapBase(), linear.begin() + header.heapNext(), uint8_t{0});
  auto table = image.Bytes().subspan(header.tableOffset(), header.tableEntries() * 16u);
  std::fill(table.begin(), table.end(), uint8_t{0});
  std::copy(newHeader.begin(), newHeader.end(), image.Bytes().begin());
}

inline MachineImage NewImage() {
  auto image = MachineImage::CreateInMemory();
  EXPECT_TRUE(image.ok()) << (image.ok() ? "" : image.error());
  return std::move(image).value();
}

class SyntheticMachine {
  std::optional<MachineImage> owned_;  // first: the image the others use

 public:
  SyntheticMachine() : owned_(NewImage()), image(*owned_), builder(image), kernel(image) {}
  // On an image of the caller's, made afresh (see ResetImage) for each machine.
  explicit SyntheticMachine(MachineImage& shared) : image(shared), builder(image), kernel(image) {}
  SyntheticMachine(const SyntheticMachine&) = delete;
  SyntheticMachine& operator=(const SyntheticMachine&) = delete;

  // Windows' environment: one string whose end marker lies at endMarker.
  static std::vector<std::string> EnvironmentOfLength(uint16_t endMarker) {
    return {"W=" + std::string(endMarker - 2u, 'x')};
  }

  WindowsLayout AddWindows(std::vector<std::string> environment = {"A=1", "B=2"},
                           std::vector<std::string> tasks = {"PROGMAN", "CLOCK", "CORVANE"}) {
    WindowsSetup setup;
    setup.environment = std::move(environment);
    setup.tasks = std::move(tasks);
    setup.currentTask = setup.tasks.empty() ? 0 : setup.tasks.size() - 1;
    auto laid = builder.AddWindows(setup);
    EXPECT_TRUE(laid.ok());
    windows = laid.value();
    return windows;
  }

  // The chain's first block, DOS's own.
  void BeginDos(uint16_t firstMcb = kDosMcb, uint16_t paragraphs = 0x10) {
    builder.BeginChain(firstMcb);
    builder.AppendBlock(kMcbOwnerDos, paragraphs, "SD");
  }

  ProgramBlocks Shell(uint16_t environmentBytes, bool environmentAfterPsp = true,
                      std::string name = "COMMAND") {
    return builder.AppendProgram({.name = std::move(name),
                                  .path = "C:\\DOS\\COMMAND.COM",
                                  .pspParagraphs = 0x40,
                                  .environment = {"COMSPEC=C:\\DOS\\COMMAND.COM", "PATH=C:\\DOS"},
                                  .environmentSize = environmentBytes,
                                  .environmentAfterPsp = environmentAfterPsp,
                                  .pathBehindEnvironment = false,
                                  .parent = 0});
  }

  ProgramBlocks Program(std::string name, std::string path, bool pathBehind = true) {
    return builder.AppendProgram({.name = std::move(name),
                                  .path = std::move(path),
                                  .pspParagraphs = 0x20,
                                  .environment = {"COMSPEC=C:\\DOS\\COMMAND.COM", "PATH=C:\\DOS"},
                                  .environmentSize = 0,
                                  .environmentAfterPsp = false,
                                  .pathBehindEnvironment = pathBehind,
                                  .parent = 0});
  }

  ProgramBlocks Win386(std::string name = "WIN386", std::string path = kWin386Path) {
    return Program(std::move(name), std::move(path));
  }

  // A typical machine: DOS, a shell with a 1024-byte environment, WIN386, free memory.
  void Typical() {
    BeginDos();
    shell = Shell(1024);
    win386 = Win386();
    builder.EndChain();
    AddWindows();
  }

  uint16_t Locate() { return LocateMasterEnvironment(kernel, frontend, location); }

  std::vector<uint8_t> FirstMegabyte() const {
    const auto linear = image.Linear();
    return {linear.begin(), linear.begin() + 0x100000};
  }
  uint16_t LinearWord(uint32_t address) const { return Read16le(image.Linear(), address); }

  // The failure box of the locate, after its beep.
  void ExpectLocateFailed() const {
    ASSERT_FALSE(frontend.boxes.empty());
    EXPECT_EQ(frontend.boxes.back().text, kLocateFailedText);
    EXPECT_EQ(frontend.boxes.back().caption, "Corvane");
    EXPECT_EQ(frontend.boxes.back().style, MB_ICONHAND);
    EXPECT_FALSE(frontend.boxes.back().owned);
    ASSERT_FALSE(frontend.beeps.empty());
    EXPECT_EQ(frontend.beeps.back(), Beep::Standard);
  }

  MachineImage& image;
  MachineBuilder builder;
  MachineKernel kernel;
  RecordingFrontend frontend;
  MasterEnvLocation location;
  WindowsLayout windows;
  ProgramBlocks shell;
  ProgramBlocks win386;
};

}  // namespace corvane::testing
