/*
 * Compares a decoded journal record with the live machine, so that a caller can tell whether its
 * addresses and selectors still mean what they meant when it was written. CheckJournalFits gets a
 * view of the first megabyte through a scratch selector and runs the checks of the master block
 * and WIN386's word on it; the check of Windows' selectors goes through the kernel instead. The
 * checks run in turn and the first mismatch ends them, its text going back to the caller as the
 * reason.
 */
#include "env/JournalCheck.h"

#include <array>
#include <cstdio>

#include "env/MasterEnvLocator.h"
#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/guest/GuestMcb.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/ScratchSelector.h"
#include "platform/machine/guest/SelectorTable.h"
#include "platform/machine/image/MachineHeader.h"
#include "platform/machine/kernel/Kernel.h"
#include "platform/text/Format.h"

namespace corvane {
namespace {

std::string Number(uint32_t value) {
  return std::to_string(value);
}

// Either signature will do, since the master block may be the last one in DOS's memory chain.
bool IsMcbSignature(uint8_t signature) {
  return signature == kMcbMiddle || signature == kMcbLast;
}

// The mask's bits must all be set: a selector with even one of them clear is refused.
bool IsLdtSelector(uint16_t selector) {
  return selector != 0 && (selector & SelectorTable::kSelectorBits) == SelectorTable::kSelectorBits;
}

// The master block: its MCB, its size, and that it is still the
// environment of the program that owns it.
Result<Done> CheckMaster(std::span<uint8_t> megabyte, const JournalRecord& record) {
  // DOS hands out memory in paragraphs of 16 bytes, so a capacity with a remainder cannot be a
  // block's size.
  if (record.capacity < static_cast<uint16_t>(kMinMasterCapacity) || record.capacity % 16 != 0) {
    return Error{"its capacity of " + Number(record.capacity) + " bytes is no master block's size"};
  }
  const uint32_t start = ParagraphAddress(record.masterSegment);
  // The sum is made in 32 bits, so a high paragraph cannot wrap: 512 bytes at FFF0h would end at
  // 100100h, past the megabyte, and are refused. Refusing paragraph 0 also keeps the subtraction
  // below from wrapping.
  if (record.masterSegment == 0 || start + record.capacity > megabyte.size()) {
    return Error{"its master block at paragraph " + HexText(record.masterSegment, 4) +
                 " lies outside the first megabyte"};
  }
  // An MCB fills the paragraph right before the block it describes.
  const auto mcb = McbView::At(megabyte, record.masterSegment - 1u);
  if (!mcb || !IsMcbSignature(mcb->signature())) {
    return Error{"no memory control block stands before its master block at paragraph " +
                 HexText(record.masterSegment, 4)};
  }
  // The MCB counts paragraphs: a size of 20h is 512 bytes. A block that was resized or given out
  // anew since the run fails here, before a snapshot of the wrong length could be put over it.
  if (uint32_t{mcb->size()} * 16 != record.capacity) {
    return Error{"the master block at paragraph " + HexText(record.masterSegment, 4) + " holds " +
                 Number(uint32_t{mcb->size()} * 16) + " bytes, the journal says " +
                 Number(record.capacity)};
  }
  // The owner word is the paragraph of the owning program's PSP; 0 marks a free block, which has
  // no PSP to look at.
  const auto psp =
      mcb->owner() != 0 ? PspView::At(megabyte, ParagraphAddress(mcb->owner())) : std::nullopt;
  if (!psp || psp->environment() != record.masterSegment) {
    return Error{"the block at paragraph " + HexText(record.masterSegment, 4) +
                 " is no longer the environment of the program that owns it"};
  }
  return Done{};
}

// WIN386's word: a PSP's environment word, holding the master block's
// paragraph (switched) or its own environment (not yet switched).
Result<Done> CheckWin386(std::span<uint8_t> megabyte, const JournalRecord& record) {
  if (!record.win386EnvAddress) return Done{};
  const uint32_t address = *record.win386EnvAddress;
  const std::string where = HexText(address, 5);
  // The order matters: the first test keeps the unsigned subtraction in the second from wrapping.
  // The end is computed in 64 bits because an address near FFFFFFFFh would wrap to a small number
  // in 32.
  if (address < kPspEnvironmentFromMcb || (address - kPspEnvironmentFromMcb) % 16 != 0 ||
      uint64_t{address} + 2 > megabyte.size()) {
    return Error{"WIN386's environment word at " + where + " is no PSP's environment word"};
  }
  const uint32_t mcbParagraph = (address - kPspEnvironmentFromMcb) / 16;
  const auto mcb = McbView::At(megabyte, mcbParagraph);
  // A program's own block is owned by itself, so its MCB names the very next paragraph. This tells
  // a PSP from other memory that a program merely owns.
  if (!mcb || !IsMcbSignature(mcb->signature()) || mcb->owner() != mcbParagraph + 1) {
    return Error{"no program's PSP holds WIN386's environment word at " + where};
  }
  const uint16_t now = Read16le(megabyte, address);
  // Both values are accepted because the run may have ended before or after it switched this word;
  // a third value means somebody else has written it since.
  if (now != record.masterSegment && now != record.win386SavedEnv) {
    return Error{"WIN386's environment word holds " + HexText(now, 4) +
                 ", neither the master block " + HexText(record.masterSegment, 4) +
                 " nor its own environment " + HexText(record.win386SavedEnv, 4)};
  }
  return Done{};
}

// Windows' top PDB and environment: the top PDB is still the one THHOOK
// names, and it names the dead run's master block or Windows' environment.
Result<Done> CheckWindows(Kernel& kernel, const JournalRecord& record) {
  // With the two selectors equal, the test of the environment word below could not tell a switched
  // top PDB from one with Windows' own environment.
  if (!IsLdtSelector(record.masterSelector) || record.masterSelector == record.windowsEnvSelector) {
    return Error{"its master selector " + HexText(record.masterSelector, 4) +
                 " is no selector of a run"};
  }
  const std::optional<uint16_t> topPdb = LookUpTopPdb(kernel).topPdb;
  if (!topPdb || *topPdb != record.topPdb) {
    return Error{"Windows' top PDB is " +
                 (topPdb ? HexText(*topPdb, 4) : std::string("not known")) +
                 ", the journal names " + HexText(record.topPdb, 4)};
  }
  const auto environment = kernel.ReadWord(record.topPdb, PspView::kEnvironment);
  if (!environment) return Error{"the top PDB " + HexText(record.topPdb, 4) + " cannot be read"};
  if (*environment != record.masterSelector && *environment != record.windowsEnvSelector) {
    return Error{"the top PDB's environment word holds " + HexText(*environment, 4) +
                 ", neither the master selector " + HexText(record.masterSelector, 4) +
                 " nor Windows' environment " + HexText(record.windowsEnvSelector, 4)};
  }
  // The descriptor must exist, and its first two bytes must be reachable, the least that an empty
  // environment takes.
  const auto base = kernel.GetSelectorBase(record.windowsEnvSelector);
  if (!base || !kernel.Bytes(record.windowsEnvSelector, 0, 2)) {
    return Error{"Windows' environment selector " + HexText(record.windowsEnvSelector, 4) +
                 " is not in the descriptor table or lies outside memory"};
  }
  // Different selectors can share one base, so comparing their values above is not enough: going
  // back to this one would leave Windows on the master block.
  if (*base == ParagraphAddress(record.masterSegment)) {
    return Error{"Windows' environment selector " + HexText(record.windowsEnvSelector, 4) +
                 " names the master block itself"};
  }
  return Done{};
}

}  // namespace

Result<Done> CheckJournalFits(Kernel& kernel, const JournalRecord& record) {
  if (record.snapshot.size() != record.capacity) {
    return Error{"its snapshot does not have the master block's capacity"};
  }
  // The second number is a limit, the last valid offset, hence the minus one. A selector of 0
  // means that none was obtained.
  ScratchSelector first(kernel, 0, kFirstMegabyte - 1);
  const auto megabyte =
      first.selector() != 0 ? kernel.Bytes(first.selector(), 0, kFirstMegabyte) : std::nullopt;
  if (!megabyte) return Error{"the machine's first megabyte cannot be read"};
  if (auto checked = CheckMaster(*megabyte, record); !checked) return checked;
  if (auto checked = CheckWin386(*megabyte, record); !checked) return checked;
  return CheckWindows(kernel, record);
}

}  // namespace corvane
