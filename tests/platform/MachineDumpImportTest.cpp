// Machines made from a raw memory dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/HostTempFolder.h"
#include "platform/machine/folder/DumpImport.h"
#include "platform/machine/guest/GuestEnvironment.h"
#include "platform/machine/guest/GuestMcbChain.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/kernel/MachineKernel.h"

namespace corvane::testing {
namespace {

const std::filesystem::path kDump =
    std::filesystem::path(CORVANE_SOURCE_DIR) / "tests/fixtures/dos-shell-win386.bin";

const std::vector<std::string> kDumpStrings = {
    "COMSPEC=Z:\\COMMAND.COM", "BLASTER=A220 I7 D1 H5 T6", "PATH=C:\\WINDOWS;C:\\DOS",
    "TEMP=C:\\TEMP", "PROMPT=$P$G"};

std::vector<uint8_t> Dump() {
  auto bytes = ReadDump(kDump);
  EXPECT_TRUE(bytes.ok()) << bytes.error();
  return bytes.ok() ? bytes.value() : std::vector<uint8_t>(kDumpSize640K);
}

TEST(MachineDumpImportTest, KeepsTheDumpsBytesAndLaysWindowsOnTop) {
  HostTempFolder temp;
  auto machine = ImportDump(kDump, temp.path() / "m");
  ASSERT_TRUE(machine.ok()) << machine.error();
  const auto dump = Dump();
  const auto linear = machine.value().image().Linear();
  EXPECT_TRUE(std::equal(dump.begin(), dump.end(), linear.begin()));

  struct Row {
    uint16_t mcb;
    char signature;
    uint16_t owner, size;
    const char* name;
  };
  const Row rows[] = {
      {0x016F, 'M', 0x0008, 0x0001, ""},       {0x0171, 'M', 0x0000, 0x0004, ""},
      {0x0176, 'M', 0x0040, 0x0010, ""},       {0x0187, 'M', 0x0195, 0x000C, ""},
      {0x0194, 'M', 0x0195, 0x0100, "SHELL"},  {0x0295, 'M', 0x0195, 0x0040, "SHELL"},
      {0x02D6, 'M', 0x02E4, 0x000C, "SHELL"},  {0x02E3, 'M', 0x02E4, 0x0100, "WIN386"},
      {0x03E4, 'M', 0x03F2, 0x000C, "WIN386"}, {0x03F1, 'Z', 0x03F2, 0x9C0D, "DUMP"}};
  const auto chain = GuestMcbChain::Read(linear);
  ASSERT_TRUE(chain.problem().empty()) << chain.problem();
  ASSERT_EQ(chain.blocks().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& block = chain.blocks()[i];
    EXPECT_EQ(block.paragraph, rows[i].mcb);
    EXPECT_EQ(block.signature, rows[i].signature);
    EXPECT_EQ(block.owner, rows[i].owner);
    EXPECT_EQ(block.size, rows[i].size);
    EXPECT_EQ(block.name, rows[i].name);
  }

  MachineKernel kernel(machine.value().image());
  const uint32_t thhook = kernel.GetProcAddress(kernel.GetModuleHandle("KERNEL"), "THHOOK");
  ASSERT_NE(thhook, 0u);
  const auto topPdb = kernel.ReadWord(static_cast<uint16_t>(thhook >> 16), (thhook & 0xFFFF) + 8);
  const auto windowsEnv = kernel.ReadWord(*topPdb, PspView::kEnvironment);
  ASSERT_TRUE(windowsEnv);
  EXPECT_GE(*kernel.GetSelectorBase(*windowsEnv), 0x100000u);  // outside the dump's bytes
  auto expected = kDumpStrings;
  expected.push_back("windir=C:\\WINDOWS");
  EXPECT_EQ(GuestEnvironment::Read(kernel.BytesUpTo(*windowsEnv, 0, 0x10000))->strings(), expected);
  EXPECT_NE(kernel.GetCurrentTask() >> 16, 0u);
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "m" / "drive_c" / "WINDOWS"));
}

TEST(MachineDumpImportTest, TakesWin386sEnvironmentOrElseTheFirstShells) {
  auto dump = Dump();
  {
    auto image = MachineImage::CreateInMemory();
    const auto layout = LayDumpMemory(image.value(), dump, "dump");
    ASSERT_TRUE(layout.ok()) << layout.error();
    EXPECT_EQ(layout.value().win386Psp, 0x02E4);
    EXPECT_EQ(layout.value().sourcePsp, 0x02E4);
  }
  // Without WIN386 (its MCB name and its path changed) the first shell's is taken.
  const std::string other = "KRNL38";
  std::copy(other.begin(), other.end(), dump.begin() + 0x02E3 * 16 + 8);
  const std::string path = "C:\\WINDOWS\\SYSTEM\\WIN386.EXE";
  const auto at =
      std::search(dump.begin() + 0x02D7 * 16, dump.begin() + 0x02E3 * 16, path.begin(), path.end());
  ASSERT_NE(at, dump.begin() + 0x02E3 * 16);
  std::copy(other.begin(), other.end(), at + 18);  // the file name part
  auto image = MachineImage::CreateInMemory();
  const auto layout = LayDumpMemory(image.value(), dump, "dump");
  ASSERT_TRUE(layout.ok()) << layout.error();
  EXPECT_FALSE(layout.value().win386Psp);
  EXPECT_EQ(layout.value().sourcePsp, 0x0195);
  EXPECT_EQ(layout.value().windowsEnvironment.back(), "windir=C:\\WINDOWS");
}

TEST(MachineDumpImportTest, TakesAWholeMegabyte) {
  HostTempFolder temp;
  auto dump = Dump();
  dump.resize(kDumpSize1M, 0);
  const auto file = temp.WriteFile("mega.bin", std::string(dump.begin(), dump.end()));
  EXPECT_TRUE(ImportDump(file, temp.path() / "m").ok());
}

TEST(MachineDumpImportTest, RefusesABadDumpWithoutMakingAFolder) {
  HostTempFolder temp;
  const std::pair<std::string, const char*> cases[] = {
      {std::string(1000, 'x'), "holds 1000 bytes"},
      {std::string(kDumpSize640K + 16, '\0'), "holds 655376 bytes"},
      {std::string(kDumpSize640K, '\0'), "no memory control block chain"},
  };
  for (const auto& [bytes, problem] : cases) {
    const auto file = temp.WriteFile("bad.bin", bytes);
    auto machine = ImportDump(file, temp.path() / "m");
    ASSERT_FALSE(machine.ok());
    EXPECT_NE(machine.error().find(file.string()), std::string::npos) << machine.error();
    EXPECT_NE(machine.error().find(problem), std::string::npos) << machine.error();
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "m"));
  }
  EXPECT_FALSE(ImportDump(temp.path() / "missing.bin", temp.path() / "m").ok());
  // A folder given as the dump is refused by what it is, before anything is read.
  const auto folder = temp.MakeFolder("dump.bin");
  auto machine = ImportDump(folder, temp.path() / "m");
  ASSERT_FALSE(machine.ok());
  EXPECT_NE(machine.error().find(folder.string() + ": is not a regular file"), std::string::npos)
      << machine.error();
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "m"));
}

}  // namespace
}  // namespace corvane::testing
