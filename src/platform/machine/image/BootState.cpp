#include "platform/machine/image/BootState.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/guest/GuestMcb.h"
#include "platform/machine/guest/GuestMcbChain.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/GuestTdb.h"
#include "platform/machine/guest/GuestThhook.h"
#include "platform/machine/image/Crc32.h"
#include "platform/text/Format.h"

namespace corvane {
namespace {

constexpr std::size_t kVersionField = 0x00;
constexpr std::size_t kTaskCount = 0x02;
constexpr std::size_t kWin386Address = 0x04;
constexpr std::size_t kWin386Value = 0x08;
constexpr std::size_t kTopPdb = 0x0A;
constexpr std::size_t kWindowsEnvironment = 0x0C;
constexpr std::size_t kTasks = 0x10;
constexpr std::size_t kTaskSize = 8;
constexpr std::size_t kChecksumSize = 4;
static_assert(kBootStateOffset + kTasks + kMaxBootTasks * kTaskSize + kChecksumSize <=
              kMachineHeaderSize);
static_assert(kBootStateOffset >= MachineHeader::kUsed);

std::span<uint8_t> Area(const MachineImage& image) {
  return image.Bytes().subspan(kBootStateOffset, kMachineHeaderSize - kBootStateOffset);
}

// Guest words through the machine's descriptor table.
std::optional<uint16_t> ReadWord(const MachineImage& image, uint16_t selector, uint32_t offset) {
  const auto linear = image.Selectors().Resolve(selector, offset, 2);
  if (!linear) return std::nullopt;
  return Read16le(image.Linear(), *linear);
}

bool WriteWord(const MachineImage& image, uint16_t selector, uint32_t offset, uint16_t value) {
  const auto linear = image.Selectors().Resolve(selector, offset, 2);
  if (!linear) return false;
  Write16le(image.Linear(), *linear, value);
  return true;
}

// A selector some session allocated, not one of the machine's own.
std::optional<uint32_t> SessionOwner(const MachineImage& image, uint16_t selector) {
  const auto descriptor = image.Selectors().Get(selector);
  if (!descriptor || descriptor->owner == 0) return std::nullopt;
  return descriptor->owner;
}

std::optional<uint16_t> TopPdb(const MachineImage& image) {
  const auto header = image.Header();
  if (header.thhookSelector() == 0) return std::nullopt;
  return ReadWord(image, header.thhookSelector(), header.thhookOffset() + ThhookView::kTopPdb);
}

// The task list from the header's first task, bounded and without loops.
MachineResult<std::vector<BootTask>> ReadTasks(const MachineImage& image) {
  std::vector<BootTask> tasks;
  std::unordered_set<uint16_t> visited;
  for (uint16_t tdb = image.Header().firstTask(); tdb != 0;) {
    if (!visited.insert(tdb).second) {
      return MachineError{"the task list comes back to TDB " + HexText(tdb, 4)};
    }
    const auto next = ReadWord(image, tdb, TdbView::kNext);
    const auto pdb = ReadWord(image, tdb, TdbView::kPdb);
    const auto signature = ReadWord(image, tdb, TdbView::kSignature);
    if (!next || !pdb || signature != kTdbSignature) {
      return MachineError{"TDB " + HexText(tdb, 4) + " cannot be read or has no \"TD\""};
    }
    const auto environment = ReadWord(image, *pdb, PspView::kEnvironment);
    if (!environment) return MachineError{"the PDB " + HexText(*pdb, 4) + " cannot be read"};
    tasks.push_back({tdb, *pdb, *environment});
    tdb = *next;
  }
  return tasks;
}

struct Win386Word {
  uint32_t address = 0;
  uint16_t value = 0;
  bool own = false;  // it names an environment block WIN386 owns
};

std::optional<Win386Word> FindWin386(const MachineImage& image) {
  const auto linear = image.Linear();
  const auto chain = GuestMcbChain::Read(linear);
  for (const auto& block : chain.blocks()) {
    if (block.kind != McbKind::Program || !GuestMcbChain::IsWin386(linear, block)) continue;
    Win386Word word;
    word.address = ParagraphAddress(block.owner) + PspView::kEnvironment;
    word.value = GuestMcbChain::EnvironmentOf(linear, block.owner);
    word.own = std::any_of(chain.blocks().begin(), chain.blocks().end(), [&](const McbEntry& b) {
      return b.owner == block.owner && b.paragraph + 1u == word.value;
    });
    return word;
  }
  return std::nullopt;
}

}  // namespace

MachineResult<BootState> ReadBootWords(const MachineImage& image) {
  BootState state;
  if (const auto win386 = FindWin386(image)) {
    if (!win386->own) {
      return MachineError{"WIN386's environment word names block " + HexText(win386->value, 4) +
                          ", which is not its own"};
    }
    state.win386EnvAddress = win386->address;
    state.win386Environment = win386->value;
  }
  if (const auto topPdb = TopPdb(image)) {
    const auto environment = ReadWord(image, *topPdb, PspView::kEnvironment);
    if (!environment) return MachineError{"the top PDB " + HexText(*topPdb, 4) + " cannot be read"};
    if (SessionOwner(image, *environment)) {
      return MachineError{"the top PDB names selector " + HexText(*environment, 4) +
                          ", which a program allocated"};
    }
    state.topPdb = *topPdb;
    state.windowsEnvironment = *environment;
  }
  auto tasks = ReadTasks(image);
  if (!tasks) return MachineError{tasks.error()};
  if (tasks.value().size() > kMaxBootTasks) {
    return MachineError{"the task list holds more than " + std::to_string(kMaxBootTasks) +
                        " tasks"};
  }
  for (const auto& task : tasks.value()) {
    if (SessionOwner(image, task.environment)) {
      return MachineError{"task " + HexText(task.tdb, 4) + " names selector " +
                          HexText(task.environment, 4) + ", which a program allocated"};
    }
  }
  state.tasks = std::move(tasks).value();
  return state;
}

void StoreBootState(const MachineImage& image, const BootState& state) {
  auto area = Area(image);
  std::fill(area.begin(), area.end(), uint8_t{0});
  const std::size_t count = std::min(state.tasks.size(), kMaxBootTasks);
  Write16le(area, kVersionField, kBootStateVersion);
  Write16le(area, kTaskCount, static_cast<uint16_t>(count));
  Write32le(area, kWin386Address, state.win386EnvAddress.value_or(0));
  Write16le(area, kWin386Value, state.win386EnvAddress ? state.win386Environment : 0);
  Write16le(area, kTopPdb, state.topPdb);
  Write16le(area, kWindowsEnvironment, state.windowsEnvironment);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kTasks + i * kTaskSize;
    Write16le(area, at, state.tasks[i].tdb);
    Write16le(area, at + 2, state.tasks[i].pdb);
    Write16le(area, at + 4, state.tasks[i].environment);
  }
  const std::size_t checksumAt = kTasks + count * kTaskSize;
  Write32le(area, checksumAt, Crc32(area.first(checksumAt)));
}

MachineResult<std::optional<BootState>> LoadBootState(const MachineImage& image) {
  const auto area = Area(image);
  const uint16_t version = Read16le(area, kVersionField);
  if (version == 0) return std::optional<BootState>();
  const std::string where = image.file().string() + ": the boot state in the header ";
  if (version != kBootStateVersion) {
    return MachineError{where + "has version " + std::to_string(version) + ", this build reads " +
                        std::to_string(kBootStateVersion)};
  }
  const std::size_t count = Read16le(area, kTaskCount);
  if (count > kMaxBootTasks) return MachineError{where + "lists too many tasks"};
  const std::size_t checksumAt = kTasks + count * kTaskSize;
  if (Read32le(area, checksumAt) != Crc32(area.first(checksumAt))) {
    return MachineError{where + "is damaged (its checksum does not match)"};
  }
  BootState state;
  if (const uint32_t address = Read32le(area, kWin386Address); address != 0) {
    state.win386EnvAddress = address;
    state.win386Environment = Read16le(area, kWin386Value);
  }
  state.topPdb = Read16le(area, kTopPdb);
  state.windowsEnvironment = Read16le(area, kWindowsEnvironment);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kTasks + i * kTaskSize;
    state.tasks.push_back({Read16le(area, at), Read16le(area, at + 2), Read16le(area, at + 4)});
  }
  return std::optional<BootState>(std::move(state));
}

std::optional<std::string> UpgradeBootState(const MachineImage& image) {
  const auto kept = LoadBootState(image);
  if (!kept || kept.value()) return std::nullopt;
  auto words = ReadBootWords(image);
  if (!words) return std::nullopt;
  StoreBootState(image, words.value());
  return image.file().string() +
         ": made by an earlier build; its boot state (the environment words of WIN386, the top "
         "PDB and every task) has been recorded in its header, once, for corvane-machine reboot";
}

std::optional<std::string> SwitchedByARun(const MachineImage& image) {
  if (const auto topPdb = TopPdb(image)) {
    if (const auto environment = ReadWord(image, *topPdb, PspView::kEnvironment)) {
      if (const auto owner = SessionOwner(image, *environment)) {
        return "Windows' top PDB names selector " + HexText(*environment, 4) + " of process " +
               std::to_string(SelectorTable::ProcessOf(*owner));
      }
    }
  }
  if (auto tasks = ReadTasks(image)) {
    for (const auto& task : tasks.value()) {
      if (const auto owner = SessionOwner(image, task.environment)) {
        return "task " + HexText(task.tdb, 4) + " names selector " + HexText(task.environment, 4) +
               " of process " + std::to_string(SelectorTable::ProcessOf(*owner));
      }
    }
  }
  const auto boot = LoadBootState(image);
  if (boot && boot.value() && boot.value()->win386EnvAddress) {
    const uint32_t address = *boot.value()->win386EnvAddress;
    const auto linear = image.Linear();
    // Switched: the word names another program's block (the master block
    // is the first shell's), not merely something other than its own.
    const uint16_t value =
        uint64_t{address} + 2 <= linear.size() ? Read16le(linear, address) : uint16_t{0};
    const auto mcb = value != 0 ? McbView::At(linear, value - 1u) : std::nullopt;
    const uint32_t psp = (address - PspView::kEnvironment) / 16;
    if (value != boot.value()->win386Environment && mcb &&
        (mcb->signature() == kMcbMiddle || mcb->signature() == kMcbLast) && mcb->owner() != 0 &&
        mcb->owner() != psp) {
      return "WIN386's environment word names block " + HexText(value, 4) + " of program " +
             HexText(mcb->owner(), 4) + ", not its own environment " +
             HexText(boot.value()->win386Environment, 4);
    }
  }
  return std::nullopt;
}

MachineResult<std::size_t> RestoreBootWords(const MachineImage& image, const BootState& state) {
  const std::string file = image.file().string() + ": ";
  if (state.win386EnvAddress) {
    const auto linear = image.Linear();
    const uint32_t address = *state.win386EnvAddress;
    if (uint64_t{address} + 2 > kFirstMegabyte) {
      return MachineError{file + "WIN386's environment word lies outside the first megabyte"};
    }
    Write16le(linear, address, state.win386Environment);
  }
  if (state.topPdb != 0 &&
      !WriteWord(image, state.topPdb, PspView::kEnvironment, state.windowsEnvironment)) {
    return MachineError{file + "the top PDB " + HexText(state.topPdb, 4) + " cannot be reached"};
  }
  // Each task in the list now: a boot task its own word as made, one
  // started since Windows' environment, as a switch-off gives it. A boot
  // task that has ended is not written.
  auto tasks = ReadTasks(image);
  if (!tasks) return MachineError{file + tasks.error()};
  for (const auto& task : tasks.value()) {
    const auto boot = std::find_if(state.tasks.begin(), state.tasks.end(),
                                   [&](const BootTask& b) { return b.tdb == task.tdb; });
    const uint16_t environment = boot != state.tasks.end() && boot->pdb == task.pdb
                                     ? boot->environment
                                     : state.windowsEnvironment;
    if (!WriteWord(image, task.pdb, PspView::kEnvironment, environment)) {
      return MachineError{file + "the PDB " + HexText(task.pdb, 4) + " of task " +
                          HexText(task.tdb, 4) + " cannot be reached"};
    }
  }
  return tasks.value().size();
}

}  // namespace corvane
