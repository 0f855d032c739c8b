#include "platform/DumpImport.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/DefaultMachine.h"
#include "platform/GuestEnvironment.h"
#include "platform/GuestMcbChain.h"

namespace corvane {

namespace {

constexpr char kWindirString[] = "windir=C:\\WINDOWS";
constexpr std::string_view kWindirName = "windir=";
constexpr uint32_t kSegmentWindow = 0x10000;

// The environment a program's PSP names, when it is one of the chain's
// environment blocks and its strings end inside its block.
std::optional<GuestEnvironment> EnvironmentOfProgram(std::span<uint8_t> linear,
                                                     const GuestMcbChain& chain,
                                                     const McbEntry& program) {
  const uint16_t environment = GuestMcbChain::EnvironmentOf(linear, program.owner);
  for (const auto& block : chain.blocks()) {
    if (block.kind == McbKind::Environment && block.owner == program.owner &&
        block.paragraph + 1u == environment) {
      const uint32_t start = ParagraphAddress(environment);
      const uint32_t size = std::min<uint32_t>(uint32_t{block.size} * 16, kSegmentWindow);
      if (uint64_t{start} + size > linear.size()) return std::nullopt;
      return GuestEnvironment::Read(linear.subspan(start, size));
    }
  }
  return std::nullopt;
}

}  // namespace

MachineResult<std::vector<uint8_t>> ReadDump(const std::filesystem::path& dump) {
  std::ifstream in(dump, std::ios::binary);
  if (!in) return MachineError{dump.string() + ": cannot be opened"};
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return MachineError{dump.string() + ": cannot be read"};
  if (bytes.size() != kDumpSize640K && bytes.size() != kDumpSize1M) {
    return MachineError{dump.string() + ": holds " + std::to_string(bytes.size()) +
                        " bytes; a dump holds the first 640 KB (655360 bytes) or 1 MB "
                        "(1048576 bytes) of memory"};
  }
  return bytes;
}

MachineResult<DumpLayout> LayDumpMemory(MachineImage& image, std::span<const uint8_t> dump,
                                        const std::string& dumpName) {
  MachineBuilder builder(image);
  if (dump.size() > kFirstMegabyte || !builder.PutBytes(0, dump)) {
    return MachineError{dumpName + ": larger than the first megabyte"};
  }
  const auto linear = builder.Linear();
  const auto chain = GuestMcbChain::Read(linear);
  if (!chain.problem().empty()) return MachineError{dumpName + ": " + chain.problem()};

  DumpLayout layout;
  std::optional<GuestEnvironment> source;
  for (const auto& block : chain.blocks()) {
    if (GuestMcbChain::IsWin386(linear, block)) {
      layout.win386Psp = block.owner;
      source = EnvironmentOfProgram(linear, chain, block);
      layout.sourcePsp = block.owner;
      if (!source) {
        return MachineError{dumpName + ": the environment of WIN386 cannot be read"};
      }
      break;
    }
  }
  if (!source) {
    // No WIN386: the first shell, the first program with an environment.
    for (const auto& block : chain.blocks()) {
      if (block.kind != McbKind::Program) continue;
      if ((source = EnvironmentOfProgram(linear, chain, block))) {
        layout.sourcePsp = block.owner;
        break;
      }
    }
  }
  if (!source) return MachineError{dumpName + ": no program with an environment in the chain"};

  layout.windowsEnvironment = source->strings();
  const bool hasWindir =
      std::any_of(layout.windowsEnvironment.begin(), layout.windowsEnvironment.end(),
                  [](const std::string& text) { return text.starts_with(kWindirName); });
  if (!hasWindir) layout.windowsEnvironment.push_back(kWindirString);

  WindowsSetup windows;
  windows.environment = layout.windowsEnvironment;
  auto laid = builder.AddWindows(windows);
  if (!laid) return MachineError{laid.error()};
  layout.windows = laid.value();
  return layout;
}

MachineResult<MachineFolder> ImportDump(const std::filesystem::path& dump,
                                        const std::filesystem::path& folder) {
  auto bytes = ReadDump(dump);
  if (!bytes) return MachineError{bytes.error()};
  // Checked before any folder is made.
  {
    auto probe = MachineImage::CreateInMemory();
    if (!probe) return MachineError{probe.error()};
    auto laid = LayDumpMemory(probe.value(), bytes.value(), dump.string());
    if (!laid) return MachineError{laid.error()};
  }
  return MachineFolder::Make(folder, DefaultMachineFiles(),
                             [&](MachineImage& image) -> MachineResult<MachineDone> {
                               auto laid = LayDumpMemory(image, bytes.value(), dump.string());
                               if (!laid) return MachineError{laid.error()};
                               return MachineDone{};
                             });
}

}  // namespace corvane
