#include "app/VersionCheck.h"

#include "platform/machine/Kernel.h"
#include "platform/ports/Frontend.h"

namespace corvane {
namespace {

// Major version 3 in the low byte, minor version 10 in the high byte.
constexpr uint16_t kWindows310 = 0x0A03;

}  // namespace

uint16_t CheckWindowsVersion(const Kernel& kernel, Frontend& frontend) {
  if (static_cast<uint16_t>(kernel.GetVersion() & 0xFFFFu) != kWindows310) {
    frontend.MessageBeep(Beep::Standard);
    frontend.MessageBox(false, kWrongVersionText, kVersionCheckCaption, MB_ICONHAND);
    return kVersionWrong;
  }
  if ((kernel.GetWinFlags() & WF_ENHANCED) == 0) {
    frontend.MessageBeep(Beep::Standard);
    frontend.MessageBox(false, kWrongModeText, kVersionCheckCaption, MB_ICONHAND);
    return kVersionWrongMode;
  }
  return kVersionOk;
}

}  // namespace corvane
