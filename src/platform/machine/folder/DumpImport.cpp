/*
 * Turns a raw dump of a PC's first 640 KB or 1 MB into a machine folder. ReadDump accepts the file
 * by its size, and LayDumpMemory copies the bytes to address 0 of an image, walks the memory block
 * chain for the environment Windows should have, and adds the Windows part. ImportDump does the
 * laying twice, first into a scratch image and then into the real one. Only the memory comes from
 * the dump; the files are those of the default machine.
 */
#include "platform/machine/folder/DumpImport.h"

#include <algorithm>
#include <fstream>

#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/guest/GuestEnvironment.h"
#include "platform/machine/guest/GuestMcbChain.h"

namespace corvane {

namespace {

constexpr char kWindirString[] = "windir=C:\\WINDOWS";
constexpr std::string_view kWindirName = "windir=";
// 64 KB, the most one segment can address; a block's size in paragraphs could describe more.
constexpr uint32_t kSegmentWindow = 0x10000;

// The environment a program's PSP names, when it is one of the chain's
// environment blocks and its strings end inside its block.
std::optional<GuestEnvironment> EnvironmentOfProgram(std::span<uint8_t> linear,
                                                     const GuestMcbChain& chain,
                                                     const McbEntry& program) {
  const uint16_t environment = GuestMcbChain::EnvironmentOf(linear, program.owner);
  // The PSP's word alone is not trusted: a block must also be an environment owned by this
  // program. Its contents begin one paragraph behind its MCB, so an MCB at 0x1000 matches segment
  // 0x1001.
  for (const auto& block : chain.blocks()) {
    if (block.kind == McbKind::Environment && block.owner == program.owner &&
        block.paragraph + 1u == environment) {
      const uint32_t start = ParagraphAddress(environment);
      const uint32_t size = std::min<uint32_t>(uint32_t{block.size} * 16, kSegmentWindow);
      // The sum is made in 64 bits so that it cannot wrap; a block reaching past the end of memory
      // gives no environment.
      if (uint64_t{start} + size > linear.size()) return std::nullopt;
      return GuestEnvironment::Read(linear.subspan(start, size));
    }
  }
  return std::nullopt;
}

}  // namespace

MachineResult<std::vector<uint8_t>> ReadDump(const std::filesystem::path& dump) {
  // The size is checked before anything is read: a folder or a device (which
  // may never end) is no dump, and neither is a file of another size.
  std::error_code error;
  if (!std::filesystem::exists(dump, error)) {
    return MachineError{dump.string() + ": cannot be opened"};
  }
  if (!std::filesystem::is_regular_file(dump, error)) {
    return MachineError{dump.string() + ": is not a regular file"};
  }
  const auto size = std::filesystem::file_size(dump, error);
  if (error) return MachineError{dump.string() + ": cannot be read: " + error.message()};
  // Only the two exact sizes pass, which also limits the buffer below to 1 MB.
  if (size != kDumpSize640K && size != kDumpSize1M) {
    return MachineError{dump.string() + ": holds " + std::to_string(size) +
                        " bytes; a dump holds the first 640 KB (655360 bytes) or 1 MB "
                        "(1048576 bytes) of memory"};
  }
  std::ifstream in(dump, std::ios::binary);
  if (!in) return MachineError{dump.string() + ": cannot be opened"};
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  // istream::read turns a failed read into a state, where a stream buffer
  // iterator would throw.
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Catches a file that became shorter after its size was taken, as well as a read error.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    return MachineError{dump.string() + ": cannot be read whole"};
  }
  return bytes;
}

MachineResult<DumpLayout> LayDumpMemory(MachineImage& image, std::span<const uint8_t> dump,
                                        const std::string& dumpName) {
  MachineBuilder builder(image);
  if (dump.size() > kFirstMegabyte || !builder.PutBytes(0, dump)) {
    return MachineError{dumpName + ": larger than the first megabyte"};
  }
  // The chain is read from the image, so the dump has to be in place first.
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
      // Once WIN386 is found, an unreadable environment is an error and does not fall back to the
      // shell's.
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
      // The assignment is intended: programs whose environment cannot be read are passed over
      // until one succeeds.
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
  // An existing windir keeps its value; the default is added only when there is none, as may
  // happen with a shell's environment.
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
    // A trial run in memory: a dump that cannot be laid is refused here and leaves no folder
    // behind.
    auto probe = MachineImage::CreateInMemory();
    if (!probe) return MachineError{probe.error()};
    auto laid = LayDumpMemory(probe.value(), bytes.value(), dump.string());
    if (!laid) return MachineError{laid.error()};
  }
  // Make calls the function before it returns, so capturing the bytes by reference is enough.
  return MachineFolder::Make(folder, DefaultMachineFiles(),
                             [&](MachineImage& image) -> MachineResult<MachineDone> {
                               auto laid = LayDumpMemory(image, bytes.value(), dump.string());
                               if (!laid) return MachineError{laid.error()};
                               return MachineDone{};
                             });
}

}  // namespace corvane
