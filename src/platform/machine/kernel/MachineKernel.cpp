/*
 * Answers from the image's header and selector table at the moment of each call, without caching,
 * so changes made by other sessions show at once. The session's own state is its owner word and
 * the list of selectors it allocated. AllocSelector tags a table entry with the owner word and
 * records it in the list; FreeSelector and the destructor free only what the list holds. The owner
 * word is also how other sessions judge whether an entry can be reclaimed.
 */
#include "platform/machine/kernel/MachineKernel.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/HostProcess.h"
#include "platform/text/AsciiCase.h"

namespace corvane {

namespace {

constexpr std::string_view kKernelModuleName = "KERNEL";
constexpr std::string_view kThhookName = "THHOOK";

bool ProcessGone(uint32_t owner) {
  return HostProcessGone(static_cast<long>(SelectorTable::ProcessOf(owner)));
}

}  // namespace

MachineKernel::MachineKernel(const MachineImage& image)
    : image_(image), process_(static_cast<uint32_t>(::getpid())), session_(process_) {}

MachineKernel::~MachineKernel() {
  // A forked child that inherited this object must not free its parent's.
  if (static_cast<uint32_t>(::getpid()) != process_) return;
  auto table = image_.Selectors();
  for (uint16_t selector : allocated_) table.Free(selector);
}

// Adds a flag to the owner word and leaves the process id in it. Selectors allocated earlier keep
// the unflagged word, so ReclaimDead judges those by whether the process is gone.
void MachineKernel::MarkAsRun() {
  session_ = process_ | SelectorTable::kRunOwner;
}

uint32_t MachineKernel::ReclaimDead(bool holdsMachineLock) {
  auto table = image_.Selectors();
  return table.Reclaim([&](uint32_t owner) {
    // The session's own entries must be passed over first, since the next test would otherwise
    // free them along with every other run's.
    if (owner == session_) return false;
    if (holdsMachineLock && (owner & SelectorTable::kRunOwner) != 0) return true;
    return ProcessGone(owner);
  });
}

uint32_t MachineKernel::GetVersion() const {
  return image_.Header().version();
}
uint32_t MachineKernel::GetWinFlags() const {
  return image_.Header().winFlags();
}
uint32_t MachineKernel::MemorySize() const {
  return static_cast<uint32_t>(image_.Linear().size());
}

uint16_t MachineKernel::GetModuleHandle(std::string_view moduleName) const {
  return EqualsIgnoringCase(moduleName, kKernelModuleName) ? image_.Header().kernelModule() : 0;
}

uint32_t MachineKernel::GetProcAddress(uint16_t module, std::string_view procName) const {
  const auto header = image_.Header();
  // Module 0 is refused on its own, so that a header whose kernel module is 0 does not match a
  // failed GetModuleHandle.
  if (module == 0 || module != header.kernelModule() || !EqualsIgnoringCase(procName, kThhookName))
    return 0;
  if (header.thhookSelector() == 0) return 0;
  return (uint32_t{header.thhookSelector()} << 16) | header.thhookOffset();
}

uint32_t MachineKernel::GetCurrentTask() const {
  const auto header = image_.Header();
  return (uint32_t{header.firstTask()} << 16) | header.currentTask();
}

uint16_t MachineKernel::DataSelector() const {
  return image_.Header().dataSelector();
}

uint16_t MachineKernel::AllocSelector(uint16_t source) {
  auto table = image_.Selectors();
  Descriptor copy;
  if (source != 0) {
    const auto descriptor = table.Get(source);
    if (!descriptor) return 0;
    copy = *descriptor;
  }
  // When the table is full, entries of ended processes are reclaimed and the allocation is tried
  // once more. Only ProcessGone decides here, because this call does not know whether the session
  // holds the single-copy lock.
  uint16_t selector = table.Alloc(copy.base, copy.limit, session_);
  if (selector == 0 && table.Reclaim(ProcessGone) > 0) {
    selector = table.Alloc(copy.base, copy.limit, session_);
  }
  if (selector != 0) allocated_.push_back(selector);
  return selector;
}

uint16_t MachineKernel::FreeSelector(uint16_t selector) {
  const auto mine = std::find(allocated_.begin(), allocated_.end(), selector);
  // A selector outside the list is handed back unchanged even if the table knows it. The list
  // entry goes only after the table has freed it, so a failed free leaves it for the destructor.
  if (mine == allocated_.end() || !image_.Selectors().Free(selector)) return selector;
  allocated_.erase(mine);
  return 0;
}

uint16_t MachineKernel::SetSelectorBase(uint16_t selector, uint32_t base) {
  return image_.Selectors().SetBase(selector, base) ? selector : 0;
}

bool MachineKernel::SetSelectorLimit(uint16_t selector, uint32_t limit) {
  return image_.Selectors().SetLimit(selector, limit);
}

std::optional<uint32_t> MachineKernel::GetSelectorBase(uint16_t selector) const {
  const auto descriptor = image_.Selectors().Get(selector);
  if (!descriptor) return std::nullopt;
  return descriptor->base;
}

std::optional<uint32_t> MachineKernel::GetSelectorLimit(uint16_t selector) const {
  const auto descriptor = image_.Selectors().Get(selector);
  if (!descriptor) return std::nullopt;
  return descriptor->limit;
}

std::optional<std::span<uint8_t>> MachineKernel::Bytes(uint16_t selector, uint32_t offset,
                                                       uint32_t length) const {
  // Resolve turns selector:offset into a position in linear memory. The span points into the image
  // itself, so a write through it changes the machine.
  const auto linear = image_.Selectors().Resolve(selector, offset, length);
  if (!linear) return std::nullopt;
  return image_.Linear().subspan(*linear, length);
}

}  // namespace corvane
