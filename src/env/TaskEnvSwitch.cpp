#include "env/TaskEnvSwitch.h"

#include <vector>

#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/GuestTdb.h"
#include "platform/machine/kernel/Kernel.h"
#include "platform/ports/Alerts.h"

namespace corvane {

namespace {

void WriteWin386(Kernel& kernel, const MasterEnvLocation& location, uint16_t value) {
  // Left alone when the locate never met WIN386's PSP.
  if (location.win386EnvWord) {
    kernel.WriteWord(location.win386EnvWord->selector, location.win386EnvWord->offset, value);
  }
}

}  // namespace

void SetTaskEnvironments(Kernel& kernel, Alerts& alerts, uint16_t value) {
  auto chainError = [&] {
    alerts.MessageBox(false, kTaskChainErrorText, kTaskChainErrorCaption, MB_OK);
  };
  std::vector<bool> visited(0x10000, false);
  auto task = static_cast<uint16_t>(kernel.GetCurrentTask() >> 16);
  while (task != 0) {
    if (visited[task]) return chainError();  // a list that loops never ends
    visited[task] = true;
    const auto signature = kernel.ReadWord(task, TdbView::kSignature);
    if (!signature || *signature != kTdbSignature) return chainError();
    const auto pdb = kernel.ReadWord(task, TdbView::kPdb);
    const auto next = kernel.ReadWord(task, TdbView::kNext);
    if (!pdb || !next || !kernel.WriteWord(*pdb, PspView::kEnvironment, value)) {
      return chainError();
    }
    task = *next;
  }
}

void SwitchEnvironmentOn(Kernel& kernel, Alerts& alerts, const MasterEnvLocation& location) {
  if (!location.found) return;
  WriteWin386(kernel, location, location.masterSegment);
  kernel.WriteWord(location.topPdb, PspView::kEnvironment, location.masterSelector);
  SetTaskEnvironments(kernel, alerts, location.masterSelector);
}

void SwitchEnvironmentOff(Kernel& kernel, Alerts& alerts, const MasterEnvLocation& location) {
  if (!location.found) return;
  WriteWin386(kernel, location, location.win386SavedEnv);
  kernel.WriteWord(location.topPdb, PspView::kEnvironment, location.windowsEnvSelector);
  SetTaskEnvironments(kernel, alerts, location.windowsEnvSelector);
}

}  // namespace corvane
