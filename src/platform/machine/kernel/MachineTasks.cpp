/*
 * Places task segments in the global heap and keeps the linked list of TDBs that starts in the
 * image's header. AddTask walks to the end of the list, allocates a TDB and a PDB, fills both and
 * only then links the TDB in. RemoveTask walks the same way, unlinks first and frees afterwards.
 * Each walk marks the handles it has visited, so a damaged list that loops ends the walk instead
 * of hanging it.
 */
#include "platform/machine/kernel/MachineTasks.h"

#include <algorithm>
#include <span>
#include <vector>

#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/GuestTdb.h"
#include "platform/machine/guest/GuestThhook.h"

namespace corvane {

namespace {

constexpr uint32_t kHeapAlignment = 32;
constexpr uint32_t kTaskSegmentSize = 0x100;  // a TDB or a PDB
// One entry for every 16-bit handle, so a handle read from a TDB can index the visited table
// without a range check.
constexpr std::size_t kMaxTasks = 0x10000;    // a walk of the list ends by then

// Rounds up to the next multiple of 32: 33 gives 64, and 64 stays 64.
uint32_t AlignUp(uint32_t value) {
  return (value + kHeapAlignment - 1) / kHeapAlignment * kHeapAlignment;
}

// The bytes of a selector's segment, none when it is not allocated or lies
// outside memory.
std::optional<std::span<uint8_t>> Segment(const MachineImage& image, uint16_t selector,
                                          uint32_t length) {
  const auto linear = image.Selectors().Resolve(selector, 0, length);
  if (!linear) return std::nullopt;
  return image.Linear().subspan(*linear, length);
}

// The signature test keeps a list walk from following the next field of a segment that is not a
// TDB, such as one that was freed and zeroed.
std::optional<TdbView> Tdb(const MachineImage& image, uint16_t selector) {
  const auto bytes = Segment(image, selector, TdbView::kSize);
  if (!bytes) return std::nullopt;
  auto view = TdbView::At(*bytes, 0);
  if (!view || view->signature() != kTdbSignature) return std::nullopt;
  return view;
}

// The environment the top PDB names now; 0 when THHOOK or the PDB cannot be
// read.
uint16_t TopPdbEnvironment(const MachineImage& image, uint16_t& topPdb) {
  const auto header = image.Header();
  topPdb = 0;
  if (header.thhookSelector() == 0) return 0;
  const auto linear =
      image.Selectors().Resolve(header.thhookSelector(), header.thhookOffset(), ThhookView::kSize);
  if (!linear) return 0;
  // Set before the PDB is read, so the caller still gets the parent when the environment comes
  // back as 0.
  topPdb = ThhookView::At(image.Linear(), *linear)->topPdb();
  const auto pdb = Segment(image, topPdb, PspView::kSize);
  if (!pdb) return 0;
  return PspView::At(*pdb, 0)->environment();
}

}  // namespace

std::optional<uint16_t> AllocHeapSegment(MachineImage& image, uint32_t size, uint32_t firstIndex) {
  auto header = image.Header();
  const uint32_t heapBase = header.heapBase();
  const uint64_t heapEnd = uint64_t{heapBase} + header.heapSize();
  const uint32_t heapNext = header.heapNext();
  if (size == 0) return std::nullopt;

  struct Range {
    uint64_t begin, end;
  };
  std::vector<Range> used;
  auto table = image.Selectors();
  for (const Descriptor& descriptor : table.Allocated()) {
    // Selectors owned by program sessions do not mark heap memory as used; only the machine's own
    // do.
    if (descriptor.owner != 0) continue;
    if (descriptor.base < heapBase || descriptor.base >= heapNext) continue;
    used.push_back({descriptor.base, uint64_t{descriptor.base} + descriptor.limit + 1});
  }
  std::sort(used.begin(), used.end(),
            [](const Range& a, const Range& b) { return a.begin < b.begin; });
  // First fit over the sorted ranges. With used parts 1000h-10FFh and 1200h-12FFh, a size of 100h
  // lands at 1100h, since 1100h + 100h does not pass 1200h; a size of 120h does not fit there and
  // goes to 1300h. The max keeps start from moving back when a range lies within an earlier one.
  uint64_t start = AlignUp(heapBase);
  for (const Range& range : used) {
    if (start + size <= range.begin) break;
    start = std::max<uint64_t>(start, AlignUp(static_cast<uint32_t>(range.end)));
  }
  const uint64_t end = start + size;
  if (end > heapEnd) return std::nullopt;
  // The selector is taken before memory or header change, so a full table leaves both as they
  // were.
  const uint16_t selector = table.Alloc(static_cast<uint32_t>(start), size - 1, 0, firstIndex);
  if (selector == 0) return std::nullopt;
  auto bytes = image.Linear().subspan(static_cast<std::size_t>(start), size);
  std::fill(bytes.begin(), bytes.end(), uint8_t{0});
  // This mark only rises: filling a gap leaves it alone. It has to cover every segment, because
  // the scan above ignores bases at or beyond it.
  if (end > heapNext) header.setHeapNext(static_cast<uint32_t>(end));
  return selector;
}

void FreeHeapSegment(MachineImage& image, uint16_t selector) {
  const auto descriptor = image.Selectors().Get(selector);
  if (!descriptor) return;
  // Zeroed while the selector still resolves; after Free its range could no longer be found.
  if (auto bytes = Segment(image, selector, descriptor->limit + 1)) {
    std::fill(bytes->begin(), bytes->end(), uint8_t{0});
  }
  image.Selectors().Free(selector);
}

MachineResult<TaskLayout> AddTask(MachineImage& image, std::string_view moduleName) {
  auto header = image.Header();
  // The last task of the list, found before anything is made.
  uint16_t last = 0;
  std::vector<bool> visited(kMaxTasks, false);
  for (uint16_t task = header.firstTask(); task != 0;) {
    if (visited[task]) return MachineError{"the task list comes back to a task it has visited"};
    visited[task] = true;
    const auto view = Tdb(image, task);
    if (!view) return MachineError{"the task list holds a TDB that cannot be read"};
    last = task;
    task = view->next();
  }

  const auto tdb = AllocHeapSegment(image, kTaskSegmentSize, kFirstTaskIndex);
  const auto pdb = tdb ? AllocHeapSegment(image, kTaskSegmentSize, kFirstTaskIndex) : std::nullopt;
  if (!tdb || !pdb) {
    // The TDB is given back when the PDB finds no room, so a failed call leaves no segment behind.
    if (tdb) FreeHeapSegment(image, *tdb);
    return MachineError{"the global heap area or the descriptor table is full"};
  }
  uint16_t topPdb = 0;
  const uint16_t environment = TopPdbEnvironment(image, topPdb);
  PspView::At(*Segment(image, *pdb, PspView::kSize), 0)->Initialise(0, topPdb, environment);
  // The next field is not set: the segment came zero-filled, and 0 ends the list.
  auto view = TdbView::At(*Segment(image, *tdb, TdbView::kSize), 0);
  view->setPdb(*pdb);
  view->setModuleName(moduleName.substr(0, TdbView::kModuleNameLength));
  view->setSignature(kTdbSignature);
  // Linked in last, once it is whole.
  if (last != 0) {
    Tdb(image, last)->setNext(*tdb);
  } else {
    header.setFirstTask(*tdb);
  }
  return TaskLayout{*tdb, *pdb};
}

bool RemoveTask(MachineImage& image, uint16_t tdb) {
  auto header = image.Header();
  uint16_t previous = 0;
  std::vector<bool> visited(kMaxTasks, false);
  for (uint16_t task = header.firstTask(); task != 0;) {
    if (visited[task]) return false;
    visited[task] = true;
    const auto view = Tdb(image, task);
    if (!view) return false;
    if (task == tdb) {
      if (previous != 0) {
        // The first task has no predecessor, so the header's link is changed in its place.
        Tdb(image, previous)->setNext(view->next());
      } else {
        header.setFirstTask(view->next());
      }
      // Read before the TDB is freed, since freeing zeroes the bytes that view looks at.
      const uint16_t pdb = view->pdb();
      FreeHeapSegment(image, tdb);
      FreeHeapSegment(image, pdb);
      return true;
    }
    previous = task;
    task = view->next();
  }
  return false;
}

bool HasTask(const MachineImage& image, uint16_t tdb) {
  std::vector<bool> visited(kMaxTasks, false);
  for (uint16_t task = image.Header().firstTask(); task != 0;) {
    if (visited[task]) return false;
    visited[task] = true;
    // Compared before the TDB is read, so a listed handle counts even if its block is unreadable.
    // RemoveTask reads first and returns false for such a task.
    if (task == tdb) return true;
    const auto view = Tdb(image, task);
    if (!view) return false;
    task = view->next();
  }
  return false;
}

}  // namespace corvane
