// KERNEL's answers and the machine-wide descriptor table over an image.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/GuestTdb.h"
#include "platform/machine/guest/GuestThhook.h"
#include "platform/machine/kernel/MachineKernel.h"

namespace corvane::testing {
namespace {

// The checks in here are EXPECT because gtest's ASSERT macros return without a value and so cannot
// stand in a function that returns one.
MachineImage Image(MachineImageSizes sizes = {}) {
  auto image = MachineImage::CreateInMemory(sizes);
  EXPECT_TRUE(image.ok());
  return std::move(image).value();
}

TEST(MachineKernelTest, SelectorsMoveAndEveryAccessIsChecked) {
  auto image = Image();
  MachineKernel kernel(image);
  const uint32_t size = kernel.MemorySize();
  const uint16_t s = kernel.AllocSelector(0);
  ASSERT_NE(s, 0);
  EXPECT_EQ(s & 7, 7);  // an LDT selector
  EXPECT_EQ(kernel.SetSelectorBase(s, 0x1000), s);
  // The limit is the last offset that can be reached, not a size: 0xFF gives 0x100 bytes, linear
  // 0x1000 to 0x10FF.
  EXPECT_TRUE(kernel.SetSelectorLimit(s, 0xFF));
  EXPECT_EQ(kernel.SetSelectorBase(s, size), 0);  // outside the image: refused, base kept
  EXPECT_EQ(kernel.GetSelectorBase(s), 0x1000u);

  image.Linear()[0x10FE] = 0x34;
  image.Linear()[0x10FF] = 0x12;
  EXPECT_EQ(kernel.ReadWord(s, 0xFE), 0x1234);  // little-endian
  EXPECT_EQ(kernel.ReadByte(s, 0xFF), 0x12);
  EXPECT_FALSE(kernel.ReadByte(s, 0x100));  // past the limit
  EXPECT_FALSE(kernel.ReadWord(s, 0xFF));   // its second byte is past the limit
  EXPECT_FALSE(kernel.WriteWord(s, 0xFF, 0));
  // The refused word write must not leave its first byte behind either, though offset 0xFF alone
  // lies inside the limit.
  EXPECT_EQ(image.Linear()[0x10FF], 0x12);
  EXPECT_TRUE(kernel.WriteWord(s, 0x10, 0xBEEF));
  EXPECT_EQ(image.Linear()[0x1010], 0xEF);
  EXPECT_EQ(image.Linear()[0x1011], 0xBE);

  // A limit that runs past the image: only what lies inside can be reached.
  EXPECT_EQ(kernel.SetSelectorBase(s, size - 4), s);
  // The base is four bytes before the image's end, so only offsets 0 to 3 exist whatever the limit
  // says. A word at 2 just fits and one at 3 does not. Bytes gives the whole range or nothing,
  // while BytesUpTo cuts it to what is there: 4 bytes from offset 0, none from offset 8.
  EXPECT_TRUE(kernel.SetSelectorLimit(s, 0xFFFF));
  EXPECT_TRUE(kernel.ReadWord(s, 2));
  EXPECT_FALSE(kernel.ReadWord(s, 3));
  EXPECT_FALSE(kernel.Bytes(s, 0, 5));
  EXPECT_EQ(kernel.BytesUpTo(s, 0, 0x10000).size(), 4u);
  EXPECT_EQ(kernel.BytesUpTo(s, 8, 0x10000).size(), 0u);

  // The null selector, one whose low three bits are 4 and not 7, one with the very high index
  // 0x1FFE, and the neighbour of s, which nobody has allocated. Each must be refused by reads and
  // by both setters.
  for (uint16_t bad : {uint16_t{0}, uint16_t{0x1234}, uint16_t{0xFFF7}, uint16_t(s + 8)}) {
    EXPECT_FALSE(kernel.ReadByte(bad, 0)) << bad;
    EXPECT_EQ(kernel.SetSelectorBase(bad, 0), 0) << bad;
    EXPECT_FALSE(kernel.SetSelectorLimit(bad, 0)) << bad;
  }
}

TEST(MachineKernelTest, AllocSelectorCopiesItsSource) {
  auto image = Image();
  MachineKernel kernel(image);
  const uint16_t source = kernel.AllocSelector(0);
  kernel.SetSelectorBase(source, 0x2000);
  kernel.SetSelectorLimit(source, 0x3F);
  const uint16_t copy = kernel.AllocSelector(source);
  EXPECT_NE(copy, source);
  EXPECT_EQ(kernel.GetSelectorBase(copy), 0x2000u);
  EXPECT_EQ(kernel.GetSelectorLimit(copy), 0x3Fu);
  // An unknown source fails the call; it does not fall back to a blank selector as a source of 0
  // does.
  EXPECT_EQ(kernel.AllocSelector(0x1234), 0);  // no such source
}

TEST(MachineKernelTest, FreesItsOwnSelectorsOnlyAndAllOfThemWhenItEnds) {
  auto image = Image();
  MachineBuilder builder(image);
  // This selector is taken through the builder and not through the kernel under test, so the
  // kernel must neither free it on request nor sweep it up at its end.
  const auto machineOwn = builder.AllocSegment(0x100);
  ASSERT_TRUE(machineOwn);
  const auto table = image.Selectors();
  const uint32_t before = table.AllocatedCount();
  {
    MachineKernel kernel(image);
    const uint16_t a = kernel.AllocSelector(0);
    kernel.AllocSelector(0);
    EXPECT_EQ(table.AllocatedCount(), before + 2);
    // FreeSelector answers 0 when it has freed and hands the selector back when it has not, so a
    // return equal to the argument is the failure.
    EXPECT_EQ(kernel.FreeSelector(*machineOwn), *machineOwn);  // refused
    EXPECT_EQ(kernel.FreeSelector(a), 0);
    EXPECT_FALSE(kernel.ReadByte(a, 0));
    EXPECT_EQ(kernel.FreeSelector(a), a);  // already free
    EXPECT_EQ(table.AllocatedCount(), before + 1);
  }
  // The second selector was never freed by hand; the kernel's destructor gave it back at the end
  // of the block.
  EXPECT_EQ(table.AllocatedCount(), before);
  EXPECT_TRUE(table.Get(*machineOwn));
}

TEST(MachineKernelTest, ReclaimsTheSelectorsOfADeadSessionWhenTheTableIsFull) {
  // Sixteen descriptors make the table quick to fill. One of them is never handed out, so a
  // session can get 15.
  auto image = Image({.linearSize = 0x200000, .heapBase = 0x110000, .descriptors = 16});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reports through its exit status, since a gtest failure recorded in its copy of the
    // process would not reach the parent.
    MachineKernel kernel(image);
    int made = 0;
    while (kernel.AllocSelector(0) != 0) ++made;
    ::_exit(made == 15 ? 0 : 1);  // without ending the session
  }
  int status = 0;
  // Waiting also reaps the child. Until then its process id would still exist as a zombie's.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(image.Selectors().AllocatedCount(), 15u);
  MachineKernel kernel(image);
  // The table is full, so this call can succeed only by first freeing what the dead child held.
  // All 15 go and one is taken, which leaves a count of 1.
  EXPECT_NE(kernel.AllocSelector(0), 0);
  EXPECT_EQ(image.Selectors().AllocatedCount(), 1u);
}

// A run that died leaves its selectors marked as a run's; the next holder
// of the machine's lock frees them even when their process id lives on,
// and a session that is alive keeps its own.
TEST(MachineKernelTest, ADeadRunsSelectorsAreKnownAndFreedByTheNextLockHolder) {
  auto image = Image();
  auto table = image.Selectors();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    MachineKernel run(image);
    // The mark comes before the allocations, so that each descriptor's owner is the process id
    // with the kRunOwner bit set, as the loop below checks.
    run.MarkAsRun();
    for (int i = 0; i < 3; ++i) run.AllocSelector(0);
    ::_exit(0);  // killed: nothing freed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(table.AllocatedCount(), 3u);
  for (uint32_t index = 1; index < table.Capacity(); ++index) {
    if (auto descriptor = table.Get(SelectorTable::SelectorOf(index))) {
      EXPECT_EQ(descriptor->owner, static_cast<uint32_t>(child) | SelectorTable::kRunOwner);
    }
  }
  // A run selector whose process id another process now has (init).
  const uint16_t reused = table.Alloc(0, 0xFF, 1u | SelectorTable::kRunOwner);
  MachineKernel session(image);
  const uint16_t alive = session.AllocSelector(0);
  MachineKernel looker(image);
  // With false, only owners whose process is gone are freed: the child's three. The reused
  // selector stays, because process 1 exists.
  EXPECT_EQ(looker.ReclaimDead(false), 3u);  // by their gone process
  EXPECT_TRUE(table.Get(reused));
  MachineKernel next(image);
  next.MarkAsRun();
  const uint16_t own = next.AllocSelector(0);
  // With true, the caller vouches that no other run is alive, so a run's mark with a foreign
  // process id is enough to free. That takes the reused one only: the session's selector has no
  // run mark, and the caller's own is spared.
  EXPECT_EQ(next.ReclaimDead(true), 1u);  // the lock says no other run lives
  EXPECT_FALSE(table.Get(reused));
  EXPECT_TRUE(table.Get(alive));
  EXPECT_TRUE(table.Get(own));
}

TEST(MachineKernelTest, SessionsAllocatingAtOnceNeverGetTheSameSelector) {
  auto image = Image();
  std::vector<uint16_t> first, second;
  std::latch allocated(2);  // both sessions hold theirs until both are done
  auto allocate = [&](std::vector<uint16_t>& into) {
    MachineKernel kernel(image);
    for (int i = 0; i < 2000; ++i) into.push_back(kernel.AllocSelector(0));
    // Each kernel frees its selectors when the lambda returns. Without the wait, a thread that
    // finished early would release numbers the other could rightly get, and the test would see
    // them as duplicates.
    allocated.arrive_and_wait();
  };
  std::thread a(allocate, std::ref(first));
  std::thread b(allocate, std::ref(second));
  a.join();
  b.join();
  EXPECT_EQ(std::count(first.begin(), first.end(), 0), 0);
  EXPECT_EQ(std::count(second.begin(), second.end(), 0), 0);
  std::set<uint16_t> all(first.begin(), first.end());
  all.insert(second.begin(), second.end());
  // The set drops repeats, so it reaches the full 4000 only if no selector came up twice, within
  // one session or across both.
  EXPECT_EQ(all.size(), first.size() + second.size());
}

TEST(MachineKernelTest, AnswersAsWindows31InEnhancedModeOnTheDefaultMachine) {
  auto image = Image();
  const auto layout = LayDefaultMemory(image);
  ASSERT_TRUE(layout.ok()) << layout.error();
  MachineKernel kernel(image);
  // The low byte is the major version and the next byte the minor one: 3 and 0x0A, which is 3.10.
  EXPECT_EQ(kernel.GetVersion() & 0xFFFF, 0x0A03u);
  EXPECT_TRUE(kernel.GetWinFlags() & WF_ENHANCED);

  const uint16_t module = kernel.GetModuleHandle("KERNEL");
  EXPECT_NE(module, 0);
  EXPECT_EQ(kernel.GetModuleHandle("kernel"), module);
  EXPECT_EQ(kernel.GetModuleHandle("USER"), 0);
  const uint32_t thhook = kernel.GetProcAddress(module, "THHOOK");
  ASSERT_NE(thhook, 0u);
  EXPECT_EQ(kernel.GetProcAddress(module, "GLOBALALLOC"), 0u);
  EXPECT_EQ(kernel.GetProcAddress(0, "THHOOK"), 0u);
  // The address is a far pointer with the selector in its high word and the offset in its low
  // word; the field's offset is added to the latter.
  const auto topPdb =
      kernel.ReadWord(static_cast<uint16_t>(thhook >> 16), (thhook & 0xFFFF) + ThhookView::kTopPdb);
  ASSERT_TRUE(topPdb);
  EXPECT_EQ(*topPdb, layout.value().windows.topPdb);

  // Two tasks come packed in one value: the head of the task list in the high word, the running
  // task in the low word.
  const uint32_t task = kernel.GetCurrentTask();
  const auto first = static_cast<uint16_t>(task >> 16);
  const auto current = static_cast<uint16_t>(task & 0xFFFF);
  EXPECT_EQ(first, layout.value().windows.tasks.front().tdb);
  EXPECT_EQ(kernel.ReadWord(first, TdbView::kSignature), kTdbSignature);
  EXPECT_EQ(current, layout.value().windows.tasks.back().tdb);
  const auto bytes = kernel.Bytes(current, 0, TdbView::kSize);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(TdbView::At(*bytes, 0)->moduleName(), "CORVANE");
}

}  // namespace
}  // namespace corvane::testing
