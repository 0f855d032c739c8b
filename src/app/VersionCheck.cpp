#include "app/VersionCheck.h"

#include <cstdint>
#include <string>

#include "platform/machine/kernel/Kernel.h"
#include "platform/ports/Alerts.h"

namespace corvane {
namespace {

// Major version 3 in the low byte, minor version 10 in the high byte.
constexpr uint16_t kWindows310 = 0x0A03;

StartupError Refuse(Alerts& alerts, std::string_view text) {
  alerts.MessageBeep(Beep::Standard);
  alerts.MessageBox(false, text, kVersionCheckCaption, MB_ICONHAND);
  return StartupError{std::string(text), StartupError::Ending::Failed, true};
}

}  // namespace

StartupResult<MachineDone> CheckWindowsVersion(const Kernel& kernel, Alerts& alerts) {
  if (static_cast<uint16_t>(kernel.GetVersion() & 0xFFFFu) != kWindows310) {
    return Refuse(alerts, kWrongVersionText);
  }
  if ((kernel.GetWinFlags() & WF_ENHANCED) == 0) return Refuse(alerts, kWrongModeText);
  return MachineDone{};
}

}  // namespace corvane
