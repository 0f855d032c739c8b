#pragma once
// A selector of this program for one access, with a base and a limit of its
// own, freed when it goes.

#include <cstdint>

#include "platform/machine/kernel/Kernel.h"

namespace corvane {

class ScratchSelector {
 public:
  ScratchSelector(Kernel& kernel, uint32_t base, uint32_t limit) : kernel_(kernel) {
    selector_ = kernel.AllocSelector(0);
    if (selector_ != 0 && (kernel.SetSelectorBase(selector_, base) == 0 ||
                           !kernel.SetSelectorLimit(selector_, limit))) {
      kernel.FreeSelector(selector_);
      selector_ = 0;
    }
  }
  ~ScratchSelector() {
    if (selector_ != 0) kernel_.FreeSelector(selector_);
  }
  ScratchSelector(const ScratchSelector&) = delete;
  ScratchSelector& operator=(const ScratchSelector&) = delete;

  // 0 when none could be had.
  uint16_t selector() const { return selector_; }

 private:
  Kernel& kernel_;
  uint16_t selector_ = 0;
};

}  // namespace corvane
