#pragma once
// KERNEL's answers for one program session on a machine image: the header's
// version, mode, THHOOK and task list, and the machine-wide descriptor table.
// Selectors the session allocates carry its host process id and are freed
// when the session ends (as Windows frees a task's selectors); selectors of
// sessions that died without ending are reclaimed when the table runs full,
// and by ReclaimDead. A run of Corvane marks its selectors as a run's.

#include <cstdint>
#include <vector>

#include "platform/machine/image/MachineImage.h"
#include "platform/machine/kernel/Kernel.h"

namespace corvane {

class MachineKernel final : public Kernel {
 public:
  // The image must outlive the kernel.
  explicit MachineKernel(const MachineImage& image);
  ~MachineKernel() override;
  MachineKernel(const MachineKernel&) = delete;
  MachineKernel& operator=(const MachineKernel&) = delete;

  uint32_t GetVersion() const override;
  uint32_t GetWinFlags() const override;
  uint16_t GetModuleHandle(std::string_view moduleName) const override;
  uint32_t GetProcAddress(uint16_t module, std::string_view procName) const override;
  uint32_t GetCurrentTask() const override;
  uint16_t DataSelector() const override;
  uint32_t MemorySize() const override;

  uint16_t AllocSelector(uint16_t source) override;
  uint16_t FreeSelector(uint16_t selector) override;
  uint16_t SetSelectorBase(uint16_t selector, uint32_t base) override;
  bool SetSelectorLimit(uint16_t selector, uint32_t limit) override;
  std::optional<uint32_t> GetSelectorBase(uint16_t selector) const override;
  std::optional<uint32_t> GetSelectorLimit(uint16_t selector) const override;
  std::optional<std::span<uint8_t>> Bytes(uint16_t selector, uint32_t offset,
                                          uint32_t length) const override;

  const MachineImage& image() const { return image_; }

  // From now on the selectors this session allocates are marked as a run's
  // (SelectorTable.h); for a session that holds the machine's single-copy
  // lock.
  void MarkAsRun();
  // Frees the selectors of sessions that died, and, for a session that
  // holds the single-copy lock, every run's selector but its own: no other
  // run can be alive then. The count freed.
  uint32_t ReclaimDead(bool holdsMachineLock);

 private:
  const MachineImage& image_;
  uint32_t process_;
  uint32_t session_;  // the owner word of this session's selectors
  std::vector<uint16_t> allocated_;
};

}  // namespace corvane
