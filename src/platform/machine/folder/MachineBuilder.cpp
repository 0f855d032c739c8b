/*
 * Writes DOS and Windows structures into a machine image. The Put methods write at a given place,
 * while BeginChain, AppendBlock or AppendProgram, and then EndChain build a run of memory blocks
 * through the shared cursor next_, in that order. Windows' part takes its segments from
 * AllocSegment, which moves the heap mark in the image's header; AddWindows fills them, links them
 * by selector and sets the header's answers last.
 */
#include "platform/machine/folder/MachineBuilder.h"

#include <algorithm>

#include "platform/machine/guest/GuestEnvironment.h"
#include "platform/machine/guest/GuestMcb.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/GuestTdb.h"
#include "platform/machine/guest/GuestThhook.h"

namespace corvane {

namespace {
constexpr uint32_t kHeapAlignment = 32;
constexpr uint32_t kSegmentSize = 0x100;  // a TDB, a PDB, KERNEL's module and data
constexpr uint32_t kDataSegmentSize = 0x1000;
constexpr uint16_t kThhookOffset = 0x0060;  // THHOOK's place in KERNEL's data
}  // namespace

MachineBuilder::MachineBuilder(MachineImage& image) : image_(image) {}

std::span<uint8_t> MachineBuilder::Linear() const {
  return image_.Linear();
}

bool MachineBuilder::PutBytes(uint32_t linear, std::span<const uint8_t> bytes) {
  const auto memory = Linear();
  // Added in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass the check.
  if (uint64_t{linear} + bytes.size() > memory.size()) return false;
  std::copy(bytes.begin(), bytes.end(), memory.begin() + linear);
  return true;
}

bool MachineBuilder::PutMcb(uint32_t paragraph, uint8_t signature, uint16_t owner, uint16_t size,
                            std::string_view name) {
  auto mcb = McbView::At(Linear(), paragraph);
  if (!mcb) return false;
  mcb->setSignature(signature);
  mcb->setOwner(owner);
  mcb->setSize(size);
  mcb->setName(name);
  return true;
}

bool MachineBuilder::PutPsp(uint32_t segment, uint16_t environment, uint16_t parent,
                            uint16_t topOfMemory) {
  auto psp = PspView::At(Linear(), ParagraphAddress(segment));
  if (!psp) return false;
  // Initialise takes the top of memory first and the environment last, the reverse of this
  // method's order. All three are 16-bit numbers, so the compiler would not notice a swap.
  psp->Initialise(topOfMemory, parent, environment);
  return true;
}

bool MachineBuilder::PutEnvironment(uint32_t segment, const std::vector<std::string>& strings,
                                    const std::optional<std::string>& programPath,
                                    uint16_t countWord) {
  const auto bytes = GuestEnvironment::Make(strings, programPath, countWord);
  return PutBytes(ParagraphAddress(segment), bytes);
}

uint16_t MachineBuilder::EnvironmentParagraphs(const std::vector<std::string>& strings,
                                               const std::optional<std::string>& programPath) {
  const auto bytes = GuestEnvironment::Make(strings, programPath).size();
  // Rounds up: 33 bytes take 3 paragraphs.
  return static_cast<uint16_t>((bytes + 15) / 16);
}

void MachineBuilder::BeginChain(uint16_t firstMcb) {
  next_ = firstMcb;
  last_ = firstMcb;
  // Until a block is appended, last_ names no MCB of this chain, and EndChain must not mark one
  // there.
  chained_ = false;
}

// Each block is written as a middle one, since only EndChain knows which is last. With next_ at
// 0x100 and 0x20 paragraphs, the data starts at 0x101 and the next MCB goes to 0x121.
uint16_t MachineBuilder::AppendBlock(uint16_t owner, uint16_t paragraphs, std::string_view name) {
  PutMcb(next_, kMcbMiddle, owner, paragraphs, name);
  last_ = next_;
  chained_ = true;
  const auto data = static_cast<uint16_t>(next_ + 1);
  next_ = static_cast<uint16_t>(next_ + paragraphs + 1);
  return data;
}

ProgramBlocks MachineBuilder::AppendProgram(const ProgramSetup& program) {
  const std::optional<std::string> path =
      program.pathBehindEnvironment ? std::optional<std::string>(program.path) : std::nullopt;
  const uint16_t needed = EnvironmentParagraphs(program.environment, path);
  // The asked size is only a minimum: 160 bytes give 10 paragraphs, but strings and path that need
  // 12 get 12.
  const auto environmentParagraphs =
      std::max<uint16_t>(needed, static_cast<uint16_t>((program.environmentSize + 15u) / 16u));
  ProgramBlocks blocks;
  if (program.environmentAfterPsp) {
    blocks.pspMcb = next_;
    blocks.psp = static_cast<uint16_t>(next_ + 1);
    AppendBlock(blocks.psp, program.pspParagraphs, program.name);
    blocks.environment = AppendBlock(blocks.psp, environmentParagraphs);
  } else {
    // The environment block comes first but is owned by the PSP behind it, so the PSP's place is
    // worked out before either is appended. With next_ at 0x200 and 0x10 paragraphs of
    // environment, the PSP's MCB is at 0x211 and the PSP at 0x212. This sum must match the way
    // AppendBlock moves next_.
    blocks.pspMcb = static_cast<uint16_t>(next_ + environmentParagraphs + 1);
    blocks.psp = static_cast<uint16_t>(blocks.pspMcb + 1);
    blocks.environment = AppendBlock(blocks.psp, environmentParagraphs);
    AppendBlock(blocks.psp, program.pspParagraphs, program.name);
  }
  // The top of memory given to the program is the first paragraph past its own PSP block.
  PutPsp(blocks.psp, blocks.environment, program.parent != 0 ? program.parent : blocks.psp,
         static_cast<uint16_t>(blocks.psp + program.pspParagraphs));
  PutEnvironment(blocks.environment, program.environment, path);
  return blocks;
}

void MachineBuilder::EndChain(uint16_t top) {
  // A free block needs its MCB and at least one paragraph: with top 0xA000, next_ at 0x9000 gives
  // 0xFFF free paragraphs. At 0x9FFF there is no room, and the last appended block is marked as
  // the end instead.
  if (next_ + 1u < top) {
    PutMcb(next_, kMcbLast, kMcbOwnerFree, static_cast<uint16_t>(top - next_ - 1));
    last_ = next_;
  } else if (chained_) {
    if (auto mcb = McbView::At(Linear(), last_)) mcb->setSignature(kMcbLast);
  }
}

std::optional<uint16_t> MachineBuilder::AllocSegment(uint32_t size) {
  auto header = image_.Header();
  // Rounds up to the alignment: a heap mark of 0x1234 gives a start of 0x1240.
  const uint32_t start = (header.heapNext() + kHeapAlignment - 1) / kHeapAlignment * kHeapAlignment;
  const uint64_t end = uint64_t{start} + size;
  // Size 0 is refused because the limit, size - 1, would wrap to the largest value.
  if (size == 0 || end > uint64_t{header.heapBase()} + header.heapSize()) return std::nullopt;
  const uint16_t selector = image_.Selectors().Alloc(start, size - 1, 0);
  if (selector == 0) return std::nullopt;
  auto bytes = Linear().subspan(start, size);
  std::fill(bytes.begin(), bytes.end(), uint8_t{0});
  // The mark moves only once the selector is there, so a failed call leaves the heap space free
  // for the next one.
  header.setHeapNext(static_cast<uint32_t>(end));
  return selector;
}

MachineResult<WindowsLayout> MachineBuilder::AddWindows(const WindowsSetup& setup) {
  const MachineError full{"the global heap area or the descriptor table is full"};
  // The whole memory of a segment. The descriptor is used unchecked, so pass only selectors that
  // AllocSegment has just given.
  auto segment = [&](uint16_t selector) {
    const auto descriptor = image_.Selectors().Get(selector);
    return Linear().subspan(descriptor->base, std::size_t{descriptor->limit} + 1);
  };

  WindowsLayout layout;
  const auto environment = GuestEnvironment::Make(setup.environment, std::nullopt);
  // Whole paragraphs, and never 0, which AllocSegment would refuse.
  const auto environmentSize =
      std::max<uint32_t>(16, static_cast<uint32_t>((environment.size() + 15) / 16 * 16));
  auto kernelModule = AllocSegment(kSegmentSize);
  auto kernelData = AllocSegment(kSegmentSize);
  auto windowsEnvironment = AllocSegment(environmentSize);
  auto topPdb = AllocSegment(kSegmentSize);
  auto dataSelector = AllocSegment(kDataSegmentSize);
  if (!kernelModule || !kernelData || !windowsEnvironment || !topPdb || !dataSelector) return full;
  layout.kernelModule = *kernelModule;
  layout.kernelData = *kernelData;
  layout.thhookOffset = kThhookOffset;
  layout.windowsEnvironment = *windowsEnvironment;
  layout.topPdb = *topPdb;
  layout.dataSelector = *dataSelector;

  auto module = segment(layout.kernelModule);
  module[0] = 'N';
  module[1] = 'E';
  std::copy(environment.begin(), environment.end(), segment(layout.windowsEnvironment).begin());
  // Parent 0: this PDB stands above those of the tasks, which name it as their parent below.
  PspView::At(segment(layout.topPdb), 0)->Initialise(0, 0, layout.windowsEnvironment);
  ThhookView::At(segment(layout.kernelData), kThhookOffset)->setTopPdb(layout.topPdb);

  for (const auto& name : setup.tasks) {
    auto tdb = AllocSegment(kSegmentSize);
    auto pdb = AllocSegment(kSegmentSize);
    if (!tdb || !pdb) return full;
    // The tasks share Windows' one environment segment; none gets a copy.
    PspView::At(segment(*pdb), 0)->Initialise(0, layout.topPdb, layout.windowsEnvironment);
    auto view = TdbView::At(segment(*tdb), 0);
    view->setPdb(*pdb);
    view->setModuleName(name);
    view->setSignature(kTdbSignature);
    // The previous task is linked to this one before this one joins the list, while back() is
    // still the previous. The last TDB's link stays 0 from the zero fill.
    if (!layout.tasks.empty()) {
      TdbView::At(segment(layout.tasks.back().tdb), 0)->setNext(*tdb);
    }
    layout.tasks.push_back({*tdb, *pdb});
  }

  // Set after all the allocations, so that a full heap leaves these answers untouched.
  auto header = image_.Header();
  header.setVersion(setup.version);
  header.setWinFlags(setup.winFlags);
  header.setKernelModule(layout.kernelModule);
  header.setThhook(layout.kernelData, layout.thhookOffset);
  header.setFirstTask(layout.tasks.empty() ? 0 : layout.tasks.front().tdb);
  // An index past the list, or an empty list, gives 0 for no current task; index 2 picks the third
  // name.
  header.setCurrentTask(
      setup.currentTask < layout.tasks.size() ? layout.tasks[setup.currentTask].tdb : 0);
  header.setDataSelector(layout.dataSelector);
  return layout;
}

}  // namespace corvane
