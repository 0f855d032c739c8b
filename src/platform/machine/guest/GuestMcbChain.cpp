/*
 * Finds the chain of DOS memory blocks in the first megabyte and lists its blocks by kind. Read
 * starts at the block FindFirst picks and follows the sizes to the last block, or to a damaged
 * one, when it returns the blocks gathered so far with a problem text. It tells an environment by
 * comparing the block with its owner's PSP through EnvironmentOf; ProgramPathOf and IsWin386 go
 * the same way to reach the program's name.
 */
#include "platform/machine/guest/GuestMcbChain.h"

#include <algorithm>
#include <cstdio>

#include "platform/machine/guest/GuestEnvironment.h"
#include "platform/machine/guest/GuestMcb.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/image/MachineHeader.h"
#include "platform/text/Format.h"

namespace corvane {

namespace {

constexpr uint32_t kEnvironmentWindow = 0x10000;  // what a real-mode segment reaches

// The first megabyte, or less when memory is smaller.
std::span<uint8_t> FirstMegabyte(std::span<uint8_t> linear) {
  return linear.first(std::min<std::size_t>(linear.size(), kFirstMegabyte));
}

}  // namespace

std::string_view GuestMcbChain::KindName(McbKind kind) {
  switch (kind) {
    case McbKind::Free:
      return "free";
    case McbKind::Dos:
      return "DOS";
    case McbKind::Program:
      return "program";
    case McbKind::Environment:
      return "environment";
    case McbKind::Other:
      return "other";
  }
  return "other";
}

std::optional<uint16_t> GuestMcbChain::FindFirst(std::span<uint8_t> linear) {
  const auto memory = FirstMegabyte(linear);
  for (uint32_t paragraph = 0; paragraph <= kLastParagraph; ++paragraph) {
    const auto mcb = McbView::At(memory, paragraph);
    if (!mcb) break;
    if (mcb->signature() != kMcbMiddle || mcb->owner() != kMcbOwnerDos) continue;
    // One match could be chance bytes, so the block its size leads to must be marked M as well; a
    // chain whose second block is already the last one is not taken.
    const auto next = McbView::At(memory, paragraph + mcb->size() + 1u);
    if (next && next->signature() == kMcbMiddle) return static_cast<uint16_t>(paragraph);
  }
  return std::nullopt;
}

uint16_t GuestMcbChain::EnvironmentOf(std::span<uint8_t> linear, uint16_t psp) {
  const auto view = PspView::At(linear, ParagraphAddress(psp));
  return view ? view->environment() : 0;
}

std::optional<std::string> GuestMcbChain::ProgramPathOf(std::span<uint8_t> linear, uint16_t psp) {
  const uint32_t start = ParagraphAddress(EnvironmentOf(linear, psp));
  if (start >= linear.size()) return std::nullopt;
  // Cut off at the end of memory when less than a whole segment is left.
  const auto area =
      linear.subspan(start, std::min<std::size_t>(kEnvironmentWindow, linear.size() - start));
  const auto env = GuestEnvironment::Read(area);
  if (!env) return std::nullopt;
  return env->programPath();
}

// The path is asked first; when it is missing or names something else, the MCB's name field
// decides. The block must come from Read on the same memory, so that its MCB still fits there.
bool GuestMcbChain::IsWin386(std::span<uint8_t> linear, const McbEntry& block) {
  if (block.kind != McbKind::Program) return false;
  if (const auto path = ProgramPathOf(linear, block.owner)) {
    if (GuestEnvironment::NamesWin386(GuestEnvironment::FileName(*path))) return true;
  }
  const auto mcb = McbView::At(linear, block.paragraph);
  const auto field = mcb->nameField();
  return GuestEnvironment::NamesWin386(
      std::string_view(reinterpret_cast<const char*>(field.data()), field.size()));
}

GuestMcbChain GuestMcbChain::Read(std::span<uint8_t> linear) {
  GuestMcbChain chain;
  const auto memory = FirstMegabyte(linear);
  const auto first = FindFirst(memory);
  if (!first) {
    chain.problem_ = "no memory control block chain in the first megabyte";
    return chain;
  }
  uint32_t paragraph = *first;
  while (true) {
    const auto mcb = McbView::At(memory, paragraph);
    if (!mcb) {
      chain.problem_ = "the block at " + HexText(paragraph, 4) + " lies outside memory";
      return chain;
    }
    McbEntry entry{static_cast<uint16_t>(paragraph),
                   mcb->signature(),
                   mcb->owner(),
                   mcb->size(),
                   mcb->name(),
                   McbKind::Other};
    if (entry.signature != kMcbMiddle && entry.signature != kMcbLast) {
      chain.problem_ = "the block at " + HexText(paragraph, 4) + " has signature " +
                       HexText(entry.signature, 2) + "h, neither M nor Z";
      return chain;
    }
    if (entry.owner == kMcbOwnerFree) {
      entry.kind = McbKind::Free;
    } else if (entry.owner == kMcbOwnerDos) {
      entry.kind = McbKind::Dos;
    } else if (entry.owner == paragraph + 1) {
      entry.kind = McbKind::Program;
    } else {
      // A block at 1001h, its MCB at 1000h, is an environment when its owner 1101h has an MCB at
      // 1100h that owns itself and a PSP whose environment word is 1001h. Owner 0 was taken as
      // free above, so the subtraction cannot wrap.
      const auto ownerMcb = McbView::At(memory, static_cast<uint16_t>(entry.owner - 1));
      if (ownerMcb && ownerMcb->owner() == entry.owner &&
          EnvironmentOf(linear, entry.owner) == paragraph + 1) {
        entry.kind = McbKind::Environment;
      }
    }
    const uint32_t end = paragraph + 1 + entry.size;
    const bool last = entry.signature == kMcbLast;
    chain.blocks_.push_back(std::move(entry));
    // A last block may end exactly at 10000h, as one at 9000h with size 6FFFh does; a middle block
    // may not, since its successor would start past the last paragraph. The end lies at least one
    // paragraph on, so the walk always finishes.
    if (end > kLastParagraph + 1 || (!last && end > kLastParagraph)) {
      chain.problem_ = "the block at " + HexText(paragraph, 4) + " reaches past the first megabyte";
      return chain;
    }
    if (last) return chain;
    paragraph = end;
  }
}

}  // namespace corvane
