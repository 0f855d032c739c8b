#include "tool/DosSession.h"

#include <algorithm>
#include <thread>

#include "env/EnvironmentBlock.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/ProgramSearch.h"
#include "platform/exec/LaunchVariables.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/folder/EnvChangeNotes.h"
#include "platform/machine/guest/GuestMcb.h"
#include "platform/machine/guest/GuestMcbChain.h"
#include "platform/machine/guest/GuestPsp.h"
#include "settings/SettingsStore.h"

namespace corvane {

namespace {

constexpr std::size_t kMaxParents = 64;  // a parent chain that loops ends here
constexpr uint32_t kMaxBlock = 0xFFFF;   // what a block's bytes can be addressed with
constexpr std::string_view kPathName = "PATH";
// Between two looks for the bridge: short, so that the answer is seen soon
// after it came, and long enough to leave the lock to the others.
constexpr std::chrono::microseconds kPollInterval{250};

// DOS's own rule for a DOS session: names upper-cased.
const SettingsStore kDosRules{};

// The capacity of the block at a paragraph: its MCB's size.
std::optional<uint32_t> CapacityOf(std::span<uint8_t> linear, uint16_t paragraph) {
  if (paragraph == 0) return std::nullopt;
  const auto mcb = McbView::At(linear, paragraph - 1u);
  if (!mcb || (mcb->signature() != kMcbMiddle && mcb->signature() != kMcbLast)) {
    return std::nullopt;
  }
  const uint64_t start = ParagraphAddress(paragraph);
  const uint64_t capacity =
      std::min<uint64_t>({uint64_t{mcb->size()} * 16, kMaxBlock, linear.size() - start});
  return static_cast<uint32_t>(capacity);
}

}  // namespace

MachineResult<DosSession> DosSession::Open(const std::filesystem::path& folder) {
  auto machine = MachineFolder::Open(folder);
  if (!machine) return MachineError{machine.error()};
  return DosSession(std::move(machine).value());
}

MachineResult<DosSession> DosSession::OpenDefault() {
  auto machine = OpenDefaultMachine();
  if (!machine) return MachineError{machine.error()};
  return DosSession(std::move(machine).value());
}

MachineResult<SessionBlocks> DosSession::FindBlocks() const {
  const auto linear = machine_.image().Linear();
  const std::string file = machine_.image().file().string();
  const auto chain = GuestMcbChain::Read(linear);
  if (!chain.problem().empty()) return MachineError{file + ": " + chain.problem()};
  std::optional<uint16_t> win386;
  std::optional<uint16_t> firstProgram;
  for (const McbEntry& block : chain.blocks()) {
    if (block.kind != McbKind::Program) continue;
    if (!firstProgram) firstProgram = block.owner;
    if (GuestMcbChain::IsWin386(linear, block)) {
      win386 = block.owner;
      break;
    }
  }
  if (!firstProgram) return MachineError{file + ": no program in the memory control block chain"};

  // Up the parent chain to the shell that is its own parent.
  uint16_t shell = win386.value_or(*firstProgram);
  for (std::size_t step = 0;; ++step) {
    const auto psp = PspView::At(linear, ParagraphAddress(shell));
    if (!psp || step == kMaxParents) {
      return MachineError{file + ": the parent chain of the PSPs has no first shell"};
    }
    if (psp->parent() == shell || psp->parent() == 0) break;
    shell = psp->parent();
  }
  SessionBlocks blocks;
  blocks.master = GuestMcbChain::EnvironmentOf(linear, shell);
  const auto masterCapacity = CapacityOf(linear, blocks.master);
  if (!masterCapacity) return MachineError{file + ": the first shell's environment has no MCB"};
  blocks.masterCapacity = *masterCapacity;
  blocks.session = win386 ? GuestMcbChain::EnvironmentOf(linear, *win386) : blocks.master;
  const auto sessionCapacity = CapacityOf(linear, blocks.session);
  if (!sessionCapacity) return MachineError{file + ": WIN386's environment has no MCB"};
  blocks.sessionCapacity = *sessionCapacity;
  return blocks;
}

std::span<uint8_t> DosSession::Block(uint16_t paragraph, uint32_t capacity) const {
  return machine_.image().Linear().subspan(ParagraphAddress(paragraph), capacity);
}

MachineResult<std::vector<std::string>> DosSession::Environment() {
  MemoryLock::Hold hold(machine_.memoryLock());
  const auto blocks = FindBlocks();
  if (!blocks) return MachineError{blocks.error()};
  EnvironmentBlock block(Block(blocks.value().session, blocks.value().sessionCapacity), kDosRules);
  return block.Strings();
}

MachineResult<uint16_t> DosSession::Set(std::string assignment) {
  const auto equals = assignment.find('=');
  if (equals == 0 || equals == std::string::npos) return uint16_t{ENV_BAD_SYNTAX};
  MemoryLock::Hold hold(machine_.memoryLock());
  const auto blocks = FindBlocks();
  if (!blocks) return MachineError{blocks.error()};
  EnvironmentBlock master(Block(blocks.value().master, blocks.value().masterCapacity), kDosRules);
  std::string name = UpperAscii(assignment.substr(0, equals));
  if (equals + 1 == assignment.size()) {
    std::string typed = assignment.substr(0, equals);
    if (master.RemoveVariable(typed) == ENV_DONE) NoteChange({name});
    return uint16_t{ENV_DONE};
  }
  const uint16_t result = master.SetVariable(assignment);
  if (result == ENV_DONE) NoteChange({name});
  return result;
}

void DosSession::NoteChange(const std::vector<std::string>& names) {
  NoteEnvChange(machine_.image(), machine_.folder(), kDosSessionProgram, names);
}

MachineResult<bool> DosSession::Remove(std::string name) {
  MemoryLock::Hold hold(machine_.memoryLock());
  const auto blocks = FindBlocks();
  if (!blocks) return MachineError{blocks.error()};
  EnvironmentBlock master(Block(blocks.value().master, blocks.value().masterCapacity), kDosRules);
  std::string noted = UpperAscii(name);
  if (master.RemoveVariable(name) != ENV_DONE) return false;
  NoteChange({noted});
  return true;
}

MachineResult<LaunchAnswer> DosSession::RequestLaunch(const LaunchRequest& request) {
  const auto deadline = std::chrono::steady_clock::now() + request.wait;
  // What a look at the master block under the lock finds.
  struct Look {
    bool pending = false;
    std::optional<std::string> answer;
  };
  auto look = [&]() -> MachineResult<Look> {
    MemoryLock::Hold hold(machine_.memoryLock());
    const auto blocks = FindBlocks();
    if (!blocks) return MachineError{blocks.error()};
    EnvironmentBlock master(Block(blocks.value().master, blocks.value().masterCapacity), kDosRules);
    Look seen;
    std::string name(kWinExecName);
    seen.pending = master.FindVariable(name).has_value();
    name = kWinExRtName;
    if (auto value = master.ValueOf(name)) seen.answer = std::string(*value);
    return seen;
  };

  // Another session's request is served first.
  for (;;) {
    auto seen = look();
    if (!seen) return MachineError{seen.error()};
    if (!seen.value().pending) break;
    if (std::chrono::steady_clock::now() >= deadline)
      return LaunchAnswer{LaunchAnswer::Outcome::Busy, {}};
    std::this_thread::sleep_for(kPollInterval);
  }

  {
    MemoryLock::Hold hold(machine_.memoryLock());
    const auto blocks = FindBlocks();
    if (!blocks) return MachineError{blocks.error()};
    EnvironmentBlock master(Block(blocks.value().master, blocks.value().masterCapacity), kDosRules);
    auto remove = [&](std::string_view variable) {
      std::string name(variable);
      master.RemoveVariable(name);
    };
    auto set = [&](std::string_view variable, const std::optional<std::string>& value) {
      if (!value) {
        remove(variable);  // no stale part of an older request stays
        return true;
      }
      std::string text = std::string(variable) + "=" + *value;
      return master.SetVariable(text) == ENV_DONE;
    };
    remove(kWinExRtName);
    const bool stored = set(kWinXCwdName, request.directory) && set(kWinXShwName, request.show) &&
                        set(kWinExecName, request.commandLine);
    if (!stored)
      for (auto variable : {kWinXCwdName, kWinXShwName, kWinExecName}) remove(variable);
    NoteChange({std::string(kWinExRtName), std::string(kWinXCwdName), std::string(kWinXShwName),
                std::string(kWinExecName)});
    if (!stored) return LaunchAnswer{LaunchAnswer::Outcome::NoRoom, {}};
  }

  // The bridge removes the request and writes the answer in one hold.
  for (;;) {
    auto seen = look();
    if (!seen) return MachineError{seen.error()};
    if (!seen.value().pending) {
      if (!seen.value().answer) return LaunchAnswer{LaunchAnswer::Outcome::NoAnswer, {}};
      return LaunchAnswer{LaunchAnswer::Outcome::Answered, *seen.value().answer};
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return LaunchAnswer{LaunchAnswer::Outcome::NoAnswer, {}};
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

MachineResult<std::vector<std::string>> DosSession::Which(
    std::string_view name, const std::optional<std::string>& directory) {
  DosFileSystem dos(machine_.drives(), FolderListingCache::Watching::Never);
  const std::string start = directory.value_or("C:\\");
  if (!dos.ChangeDirectory(start)) {
    return MachineError{start + ": no such directory on the machine"};
  }
  if (!start.empty()) dos.SelectDisk(UpperAscii(start.front()) - 'A');
  std::string path;
  {
    MemoryLock::Hold hold(machine_.memoryLock());
    const auto blocks = FindBlocks();
    if (!blocks) return MachineError{blocks.error()};
    EnvironmentBlock session(Block(blocks.value().session, blocks.value().sessionCapacity),
                             kDosRules);
    std::string pathName(kPathName);
    path = std::string(session.ValueOf(pathName).value_or(""));
  }

  return FindProgram(dos, name, path);
}

}  // namespace corvane
