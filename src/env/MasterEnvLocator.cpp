#include "env/MasterEnvLocator.h"

#include <string>

#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/guest/GuestEnvironment.h"
#include "platform/machine/guest/GuestMcb.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/kernel/Kernel.h"
#include "platform/ports/Alerts.h"
#include "platform/ports/EnginePorts.h"

namespace corvane {

namespace {

constexpr uint32_t kSegmentBytes = 0x10000;  // what one real-mode segment reaches
constexpr std::size_t kWin386NameBytes = 6;

enum class Outcome { Sound, Damaged };

// Step 1 and 2: THHOOK, the top PDB, Windows' environment and its length.
enum class WindowsFound { Found, NoThhook, Damaged };

WindowsFound FindWindows(Kernel& kernel, MasterEnvLocation& location) {
  const TopPdbLookup lookup = LookUpTopPdb(kernel);
  if (lookup.noThhook) return WindowsFound::NoThhook;
  const std::optional<uint16_t> topPdb = lookup.topPdb;
  if (!topPdb) return WindowsFound::Damaged;
  const auto environment = kernel.ReadWord(*topPdb, PspView::kEnvironment);
  if (!environment) return WindowsFound::Damaged;
  location.topPdb = *topPdb;
  location.windowsEnvSelector = *environment;

  // The end marker: the first zero byte followed by a zero byte.
  const auto bytes = kernel.BytesUpTo(*environment, 0, kSegmentBytes);
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0 && bytes[i + 1] == 0) {
      location.windowsEnvLength = static_cast<int16_t>(static_cast<uint16_t>(i));
      return WindowsFound::Found;
    }
  }
  return WindowsFound::Damaged;
}

// Step 3: the walk along the memory control blocks.
class MasterEnvWalk {
 public:
  MasterEnvWalk(Kernel& kernel, Alerts& alerts, MasterEnvLocation& location)
      : kernel_(kernel), alerts_(alerts), location_(location) {}

  Outcome Run() {
    if (!MakeSelector(walk_) || !MakeSelector(master_) || !MakeSelector(scratch_)) {
      return Outcome::Damaged;
    }
    const auto first = FindFirstMcb();
    if (!first) return Outcome::Damaged;
    uint32_t paragraph = first->next;
    while (true) {
      if (paragraph > kLastParagraph || !Point(walk_, paragraph)) return Outcome::Damaged;
      const auto signature = kernel_.ReadByte(walk_, McbView::kSignature);
      const auto owner = kernel_.ReadWord(walk_, McbView::kOwner);
      const auto size = kernel_.ReadWord(walk_, McbView::kBlockSize);
      if (!signature || !owner || !size) return Outcome::Damaged;
      if (*signature != kMcbMiddle && *signature != kMcbLast) return Outcome::Damaged;
      // Every block ends inside the first megabyte, and so does the next MCB.
      const uint32_t end = paragraph + 1 + *size;
      if (end > kLastParagraph + 1 || (*signature == kMcbMiddle && end > kLastParagraph)) {
        return Outcome::Damaged;
      }

      if (*owner == paragraph + 1) {
        const auto environment = kernel_.ReadWord(walk_, kPspEnvironmentFromMcb);
        if (!environment) return Outcome::Damaged;
        const auto isWin386 = IsWin386(*environment);
        if (!isWin386) return Outcome::Damaged;
        if (*isWin386) {
          location_.win386EnvWord =
              FarAddress{walk_, static_cast<uint16_t>(kPspEnvironmentFromMcb)};
          location_.win386SavedEnv = *environment;
          return Outcome::Sound;
        }
      }
      if (LookAtOwner(paragraph, *owner) == Outcome::Damaged) return Outcome::Damaged;
      if (*signature == kMcbLast) return Outcome::Sound;
      paragraph = end;
    }
  }

 private:
  struct FirstMcb {
    uint32_t paragraph;
    uint32_t next;
  };

  bool MakeSelector(uint16_t& selector) {
    selector = kernel_.AllocSelector(kernel_.DataSelector());
    return selector != 0 && kernel_.SetSelectorBase(selector, 0) != 0 &&
           kernel_.SetSelectorLimit(selector, kWalkSelectorLimit);
  }

  bool Point(uint16_t selector, uint32_t paragraph) {
    return kernel_.SetSelectorBase(selector, paragraph * 16) != 0;
  }

  // The first paragraph holding 'M' and owner 0008h whose following block is
  // also an 'M' block. The walk selector is moved in steps of 64 KB and each
  // window read at once.
  std::optional<FirstMcb> FindFirstMcb() {
    for (uint32_t windowStart = 0; windowStart <= kLastParagraph; windowStart += 0x1000) {
      if (!Point(walk_, windowStart)) return std::nullopt;
      const auto window = kernel_.Bytes(walk_, 0, kSegmentBytes);
      if (!window) return std::nullopt;
      for (uint32_t at = 0; at < kSegmentBytes; at += 16) {
        const auto mcb = window->subspan(at, McbView::kSize);
        if (mcb[McbView::kSignature] != kMcbMiddle ||
            Read16le(mcb, McbView::kOwner) != kMcbOwnerDos) {
          continue;
        }
        const uint32_t paragraph = windowStart + at / 16;
        const uint32_t next = paragraph + Read16le(mcb, McbView::kBlockSize) + 1;
        if (next > kLastParagraph) continue;  // its next block would lie past 1 MB
        if (!Point(scratch_, next)) return std::nullopt;
        const auto nextSignature = kernel_.ReadByte(scratch_, McbView::kSignature);
        if (!nextSignature) return std::nullopt;
        if (*nextSignature == kMcbMiddle) return FirstMcb{paragraph, next};
      }
    }
    return std::nullopt;
  }

  // Whether the PSP block under the walk selector is WIN386's: by the file
  // name of the program path behind its environment, else by its MCB name.
  // None when the MCB cannot be read; an environment that cannot be read
  // only means that the path is not known.
  std::optional<bool> IsWin386(uint16_t environment) {
    if (Point(scratch_, environment)) {
      const auto bytes = kernel_.BytesUpTo(scratch_, 0, kSegmentBytes);
      if (const auto env = GuestEnvironment::Read(bytes); env && env->programPath()) {
        if (GuestEnvironment::NamesWin386(GuestEnvironment::FileName(*env->programPath()))) {
          return true;
        }
      }
    }
    const auto name = kernel_.Bytes(walk_, McbView::kName, kWin386NameBytes);
    if (!name) return std::nullopt;
    return GuestEnvironment::NamesWin386(
        std::string_view(reinterpret_cast<const char*>(name->data()), name->size()));
  }

  // Step b: whether the block is the environment of its owner, a program
  // whose PSP block owns itself, and if so whether it is large enough.
  Outcome LookAtOwner(uint32_t paragraph, uint16_t owner) {
    const auto ownerMcb = static_cast<uint16_t>(owner - 1);
    if (kernel_.SetSelectorBase(scratch_, uint32_t{ownerMcb} * 16) == 0) {
      // The scratch selector still points elsewhere: nothing is read through it.
      alerts_.MessageBox(false, kSelectorErrorText, kSelectorErrorCaption, MB_OK);
      return Outcome::Sound;
    }
    const auto signature = kernel_.ReadByte(scratch_, McbView::kSignature);
    const auto ownersOwner = kernel_.ReadWord(scratch_, McbView::kOwner);
    if (!signature || !ownersOwner) return Outcome::Damaged;
    if (*signature != kMcbMiddle || location_.found || *ownersOwner != owner) {
      return Outcome::Sound;
    }
    const auto environment = kernel_.ReadWord(scratch_, kPspEnvironmentFromMcb);
    if (!environment) return Outcome::Damaged;
    if (*environment != paragraph + 1) return Outcome::Sound;

    if (!Point(master_, paragraph)) return Outcome::Damaged;
    const auto size = kernel_.ReadWord(master_, McbView::kBlockSize);
    if (!size) return Outcome::Damaged;
    location_.capacity = static_cast<int16_t>(static_cast<uint16_t>(*size * 16u));
    if (WindowsEnvironmentFits(location_.windowsEnvLength, location_.capacity) &&
        location_.capacity >= kMinMasterCapacity) {
      if (!Point(master_, *environment)) return Outcome::Damaged;
      location_.masterSegment = *environment;
      location_.masterSelector = master_;
      location_.found = true;
    }
    return Outcome::Sound;
  }

  Kernel& kernel_;
  Alerts& alerts_;
  MasterEnvLocation& location_;
  uint16_t walk_ = 0;
  uint16_t master_ = 0;
  uint16_t scratch_ = 0;
};

}  // namespace

bool WindowsEnvironmentFits(int16_t windowsEnvLength, int16_t capacity) {
  return windowsEnvLength / 16 + 1 < capacity / 16;
}

uint16_t LocateMasterEnvironment(Kernel& kernel, Alerts& alerts, MasterEnvLocation& location) {
  location = MasterEnvLocation{};
  Outcome outcome = Outcome::Damaged;
  switch (FindWindows(kernel, location)) {
    case WindowsFound::NoThhook:
      alerts.MessageBox(false, kThhookMissingText, kThhookMissingCaption, MB_OK);
      break;
    case WindowsFound::Damaged:
      break;
    case WindowsFound::Found:
      outcome = MasterEnvWalk(kernel, alerts, location).Run();
      break;
  }
  // A block taken from a damaged chain is no master block.
  if (outcome == Outcome::Damaged) location.found = false;
  if (location.found && WindowsEnvironmentFits(location.windowsEnvLength, location.capacity)) {
    return 0;
  }
  alerts.MessageBeep(Beep::Standard);
  alerts.MessageBox(false, kLocateFailedText, kLocateFailedCaption, MB_ICONHAND);
  return 1;
}

}  // namespace corvane
