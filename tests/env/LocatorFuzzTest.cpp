// Seeded random images, many of them damaged: the locate ends with its
// failure result or a sound master block, never with a crash, and neither it
// nor the switch writes anything but the environment words.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "env/LocatorFixture.h"
#include "env/TaskEnvSwitch.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/GuestTdb.h"
#include "platform/machine/guest/GuestThhook.h"

namespace corvane::testing {
namespace {

// Generates seeded random machine images with a DOS memory chain and a Windows side, damages part
// of them, and runs the locate and the environment switch over each. RandomImage lays an image,
// Watch copies memory before and after a step, SwitchWords works out where the switch may write,
// and ExpectOnlyWordsChanged compares the copies. The allowed words have to be gathered after a
// successful locate and before the switch, because they come from the location just found and from
// the live task list. The second test keeps memory sound and randomises header bytes instead, so
// that the kernel's answers vary.
constexpr int kImages = 3000;

class RandomImage {
 public:
  explicit RandomImage(uint32_t seed) : rng_(seed) {}

  // The order matters: the chain is laid first, then damaged through the paragraphs noted in mcbs,
  // and Windows is added last, since damage to its structures needs the selectors that AddWindows
  // leaves in m.windows. Each draw moves the generator on, so an added or removed Pick changes
  // everything laid after it for the same seed.
  void Lay(SyntheticMachine& m) {
    // Noise low in memory, false first hits among it.
    for (uint32_t i = 0, n = Pick(0, 6); i < n; ++i) {
      // An 'M' byte, owner 0008h and a random size, which looks like the first block of a chain.
      // The highest one starts at 3Fh * 16 = 3F0h and ends below 400h, the lowest place the real
      // chain can start, so the noise never overwrites a real block header.
      const uint8_t hit[] = {0x4D, 0x08, 0x00, static_cast<uint8_t>(Pick(0, 255)),
                             static_cast<uint8_t>(Pick(0, 255))};
      m.builder.PutBytes(Pick(0, 0x3F) * 16, hit);
    }
    const auto first = static_cast<uint16_t>(Pick(0x40, 0x800));
    m.builder.BeginChain(first);
    std::vector<uint16_t> mcbs = {first};
    std::vector<uint16_t> psps;
    m.builder.AppendBlock(kMcbOwnerDos, static_cast<uint16_t>(Pick(1, 0x200)), "SD");
    uint32_t next = m.builder.NextMcb();
    // No further block is started from paragraph F000h up, but a block begun below it may still
    // reach past the first megabyte.
    for (uint32_t i = 0, n = Pick(0, 10); i < n && next < 0xF000; ++i) {
      mcbs.push_back(m.builder.NextMcb());
      const uint32_t kind = Pick(0, 19);
      // Weights in twentieths: 4 free blocks, 2 DOS blocks, 6 ordinary programs, 3 programs
      // resembling WIN386, 4 blocks with a borrowed or random owner, and 1 huge free block.
      switch (kind <= 3    ? 0
              : kind <= 5  ? 1
              : kind <= 11 ? 2
              : kind <= 14 ? 3
              : kind <= 18 ? 4
                           : 5) {
        case 0:
          m.builder.AppendBlock(kMcbOwnerFree, Size());
          break;
        case 1:
          m.builder.AppendBlock(kMcbOwnerDos, Size());
          break;
        case 2: {
          // Name and path are drawn independently, so a block named win386 can carry the path of
          // COMMAND.COM and the other way round. A quarter of the environments get any size up to
          // 65535, which covers sizes that turn negative in 16 bits.
          const auto blocks = m.builder.AppendProgram(
              {.name = Chance(50) ? "COMMAND" : "win386",
               .path = Chance(80) ? "C:\\DOS\\COMMAND.COM" : "C:\\WINDOWS\\SYSTEM\\WIN386.EXE",
               .pspParagraphs = static_cast<uint16_t>(Pick(0x10, 0x100)),
               .environment = Strings(4, 40),
               .environmentSize =
                   static_cast<uint16_t>(Chance(25) ? Pick(0, 65535) : Pick(100, 2000)),
               .environmentAfterPsp = Chance(50),
               .pathBehindEnvironment = Chance(70),
               .parent = 0});
          psps.push_back(blocks.psp);
          break;
        }
        case 3: {
          const auto blocks = m.Program(Chance(50) ? "WIN386" : "KRNL",
                                        Chance(50) ? kWin386Path : "C:\\WIN386X.EXE", Chance(80));
          psps.push_back(blocks.psp);
          break;
        }
        case 4: {
          // Usually the owner is a program laid earlier, giving it a block besides the environment
          // its PSP names. The test for an empty list has to come first, because size() - 1 would
          // wrap on it.
          const uint16_t owner = psps.empty() || Chance(20)
                                     ? static_cast<uint16_t>(Pick(0, 0xFFFF))
                                     : psps[Pick(0, static_cast<uint32_t>(psps.size() - 1))];
          m.builder.AppendBlock(owner, Size());
          break;
        }
        default:
          // From 800h paragraphs, which is 32 KB, up to almost the whole megabyte, so such a block
          // often pushes the chain past its end.
          m.builder.AppendBlock(kMcbOwnerFree, static_cast<uint16_t>(Pick(0x800, 0xFFFF)));
      }
      if (m.builder.NextMcb() <= next) break;  // ran past the end of 16-bit paragraphs
      next = m.builder.NextMcb();
    }
    // In the other 15 of 100 images no closing block is written, and a walk runs on into whatever
    // bytes follow.
    if (Chance(85)) m.builder.EndChain();

    // Damage to the chain.
    if (Chance(10)) {
      // The list holds at least the first block, so size() - 1 cannot wrap here. The byte hit is
      // the block's signature.
      const auto at = mcbs[Pick(0, static_cast<uint32_t>(mcbs.size() - 1))];
      m.image.Linear()[at * 16u] = static_cast<uint8_t>(Pick(0, 255));
    }
    if (Chance(10)) {
      const auto at = mcbs[Pick(0, static_cast<uint32_t>(mcbs.size() - 1))];
      // Offset 3 is the size word, so the walk computes a wrong place for the next block.
      Write16le(m.image.Linear(), at * 16u + 3, static_cast<uint16_t>(Pick(0, 0xFFFF)));
    }
    if (Chance(5)) {
      for (int i = 0; i < 64; ++i) {
        m.image.Linear()[Pick(0, 0xFFFFF)] = static_cast<uint8_t>(Pick(0, 255));
      }
    }

    // Windows, and damage to its structures.
    auto environment = Strings(0, 20);
    if (Chance(5)) environment.push_back("BIG=" + std::string(Pick(100, 40000), 'b'));
    std::vector<std::string> tasks;
    for (uint32_t i = 0, n = Pick(0, 5); i < n; ++i) tasks.push_back("TASK" + std::to_string(i));
    m.AddWindows(environment, tasks);
    auto& kernel = m.kernel;
    const auto& w = m.windows;
    if (Chance(4)) m.image.Header().setThhook(0, 0);
    if (Chance(4)) {
      // Leaves only the last 1 to 64 bytes of memory behind the selector while its limit promises
      // 64 KB, so the end of memory cuts a read short before the limit does.
      kernel.SetSelectorBase(w.windowsEnvironment, kernel.MemorySize() - Pick(1, 64));
      kernel.SetSelectorLimit(w.windowsEnvironment, 0xFFFF);
    }
    if (Chance(4)) kernel.SetSelectorLimit(w.kernelData, Pick(0, 0x70));
    if (Chance(4)) {
      kernel.WriteWord(w.kernelData, w.thhookOffset + ThhookView::kTopPdb,
                       static_cast<uint16_t>(Pick(0, 0xFFFF)));
    }
    if (Chance(4)) kernel.WriteWord(w.topPdb, PspView::kEnvironment, Pick(0, 0xFFFF));
    if (!w.tasks.empty() && Chance(20)) {
      const auto& task = w.tasks[Pick(0, static_cast<uint32_t>(w.tasks.size() - 1))];
      switch (Pick(0, 3)) {
        case 0:
          kernel.WriteWord(task.tdb, TdbView::kSignature, Pick(0, 0xFFFF));
          break;
        case 1:
          // Links a task back to the first one created; if that one was drawn, it becomes its own
          // successor. A list walker without a guard could then run forever.
          kernel.WriteWord(task.tdb, TdbView::kNext, w.tasks.front().tdb);
          break;
        case 2:
          kernel.WriteWord(task.tdb, TdbView::kNext, Pick(0, 0xFFFF));
          break;
        default:
          kernel.WriteWord(task.tdb, TdbView::kPdb, Pick(0, 0xFFFF));
          break;
      }
    }
  }

 private:
  // Both ends are included. The standard fixes the sequence of mt19937 but not how the
  // distribution maps it, so another library may give other images for the same seed.
  uint32_t Pick(uint32_t low, uint32_t high) {
    return std::uniform_int_distribution<uint32_t>(low, high)(rng_);
  }
  bool Chance(uint32_t percent) { return Pick(0, 99) < percent; }
  // Mostly up to 400h paragraphs, which is 16 KB, so that several blocks fit into the megabyte
  // before a large one uses it up.
  uint16_t Size() {
    return static_cast<uint16_t>(Chance(95) ? Pick(0, 0x400) : Pick(0x400, 0xFFFF));
  }
  // The count may be 0, so empty environments occur as well.
  std::vector<std::string> Strings(uint32_t most, uint32_t longest) {
    std::vector<std::string> strings;
    for (uint32_t i = 0, n = Pick(0, most); i < n; ++i) {
      strings.push_back("V" + std::to_string(i) + "=" + std::string(Pick(0, longest), 'v'));
    }
    return strings;
  }

  std::mt19937 rng_;
};

// The bytes the locate and the switch may look at: the first megabyte and
// the used part of the global heap. Copied into a buffer that is reused, as
// fresh megabytes would cost more than the walks.
void Watch(const SyntheticMachine& m, std::vector<uint8_t>& bytes) {
  const auto linear = m.image.Linear();
  const auto header = m.image.Header();
  const auto heap = linear.subspan(header.heapBase(), header.heapNext() - header.heapBase());
  bytes.resize(0x100000 + heap.size());
  std::copy_n(linear.begin(), 0x100000, bytes.begin());
  std::copy(heap.begin(), heap.end(), bytes.begin() + 0x100000);
}

// Turns an index into Watch's buffer back into a linear address: 100005h becomes heapBase + 5.
uint32_t WatchedAddress(const SyntheticMachine& m, uint32_t index) {
  return index < 0x100000 ? index : index - 0x100000 + m.image.Header().heapBase();
}

// Linear addresses of the words the switch may write.
std::set<uint32_t> SwitchWords(SyntheticMachine& m) {
  std::set<uint32_t> words;
  auto add = [&](uint16_t selector, uint32_t offset) {
    if (const auto base = m.kernel.GetSelectorBase(selector)) words.insert(*base + offset);
  };
  const auto& l = m.location;
  if (l.win386EnvWord) add(l.win386EnvWord->selector, l.win386EnvWord->offset);
  add(l.topPdb, PspView::kEnvironment);
  std::set<uint16_t> seen;
  // Starts at the high word of the kernel's answer. The seen set ends the walk on a damaged list:
  // with A linked to B and B to A, both are added once and the third step stops.
  for (auto task = static_cast<uint16_t>(m.kernel.GetCurrentTask() >> 16);
       task != 0 && seen.insert(task).second;) {
    const auto pdb = m.kernel.ReadWord(task, TdbView::kPdb);
    const auto next = m.kernel.ReadWord(task, TdbView::kNext);
    // A task that cannot be read ends the list here, so a switch that wrote to anything behind it
    // would be reported.
    if (!pdb || !next) break;
    add(*pdb, PspView::kEnvironment);
    task = *next;
  }
  return words;
}

// Compares memory with the copy taken before the switch. A failed assertion leaves only this
// helper, not the test that called it.
void ExpectOnlyWordsChanged(SyntheticMachine& m, const std::vector<uint8_t>& before,
                            std::vector<uint8_t>& after, const std::set<uint32_t>& words) {
  Watch(m, after);
  ASSERT_EQ(after.size(), before.size());
  // Page by page, so that only pages that differ are looked at byte by byte.
  constexpr std::size_t kPage = 4096;
  for (std::size_t page = 0; page < after.size(); page += kPage) {
    const std::size_t length = std::min(kPage, after.size() - page);
    if (std::memcmp(after.data() + page, before.data() + page, length) == 0) continue;
    for (std::size_t i = page; i < page + length; ++i) {
      if (after[i] == before[i]) continue;
      const uint32_t address = WatchedAddress(m, static_cast<uint32_t>(i));
      // A changed byte is either the low byte of an allowed word or, one address higher, its high
      // byte.
      ASSERT_TRUE(words.count(address) || words.count(address - 1)) << std::hex << address;
    }
  }
}

TEST(LocatorFuzzTest, RandomImagesEndInASoundResult) {
  int found = 0;
  // One image, made new again for every machine: fresh mappings would cost
  // far more than the walks.
  MachineImage image = NewImage();
  const auto header = image.Bytes().first(kMachineHeaderSize);
  // A copy by value, since the image's own header is altered by the machines laid on it.
  const std::vector<uint8_t> newHeader(header.begin(), header.end());
  std::vector<uint8_t> before, after;
  for (int seed = 1; seed <= kImages; ++seed) {
    SCOPED_TRACE(seed);
    ResetImage(image, newHeader);
    SyntheticMachine m(image);
    RandomImage(static_cast<uint32_t>(seed)).Lay(m);
    Watch(m, before);

    const uint16_t result = m.Locate();
    const auto& l = m.location;
    ASSERT_TRUE(result == 0 || result == 1);
    Watch(m, after);  // the locate writes nothing
    ASSERT_EQ(after.size(), before.size());
    ASSERT_EQ(std::memcmp(after.data(), before.data(), after.size()), 0);
    if (result == 1) {
      ASSERT_FALSE(l.found);
      m.ExpectLocateFailed();
      continue;
    }
    ++found;
    ASSERT_TRUE(l.found);
    // The capacity is a signed 16-bit value, so this also rules out blocks of 32768 bytes and
    // more, which would read as negative.
    ASSERT_GE(l.capacity, 160);
    ASSERT_TRUE(WindowsEnvironmentFits(l.windowsEnvLength, l.capacity));
    // A block may end exactly at the megabyte: segment FF00h with 4096 bytes gives FF000h + 1000h
    // = 100000h.
    ASSERT_LE(l.masterSegment * 16u + static_cast<uint32_t>(l.capacity), 0x100000u);
    ASSERT_EQ(m.kernel.GetSelectorBase(l.masterSelector), l.masterSegment * 16u);
    ASSERT_TRUE(m.kernel.Bytes(l.masterSelector, 0, static_cast<uint32_t>(l.capacity)));

    // Gathered once before the switch, so that nothing the switch writes can widen the set it is
    // checked against.
    const auto words = SwitchWords(m);
    SwitchEnvironmentOn(m.kernel, m.frontend, l);
    ExpectOnlyWordsChanged(m, before, after, words);
    SwitchEnvironmentOff(m.kernel, m.frontend, l);
    // Compared with the copy from before the switch went on. Whether the words themselves have
    // their old values again is not checked here.
    ExpectOnlyWordsChanged(m, before, after, words);
  }
  // The generator must make both kinds, or the run shows little.
  EXPECT_GT(found, kImages / 10);
  // With 3000 images, between 301 and 2699 must succeed.
  EXPECT_LT(found, kImages * 9 / 10);
}

// The default memory is laid once and shared by all rounds, so a round has to leave it as it found
// it.
TEST(LocatorFuzzTest, RandomKernelAnswersOnTheDefaultMachineAreHarmless) {
  MachineImage image = NewImage();
  ASSERT_TRUE(LayDefaultMemory(image).ok());
  const auto header = image.Bytes().first(kMachineHeaderSize);
  const std::vector<uint8_t> good(header.begin(), header.end());
  std::mt19937 rng(11);
  std::vector<uint8_t> before, after;
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    // The header is a view into the image, so writing through it changes the machine itself.
    // Starting from the good copy keeps the damage of earlier rounds from adding up.
    std::copy(good.begin(), good.end(), header.begin());
    for (int i = 0, n = std::uniform_int_distribution<int>(1, 4)(rng); i < n; ++i) {
      header[std::uniform_int_distribution<std::size_t>(
          MachineHeader::kVersion, MachineHeader::kUsed - 1)(rng)] = static_cast<uint8_t>(rng());
    }
    SyntheticMachine m(image);
    Watch(m, before);
    const uint16_t result = m.Locate();
    Watch(m, after);
    ASSERT_EQ(std::memcmp(after.data(), before.data(), after.size()), 0);
    // Failure is a proper answer to a damaged header. Nothing needs restoring then, as the
    // comparison above has just shown that memory is unchanged.
    if (result != 0) continue;
    const auto words = SwitchWords(m);
    SwitchEnvironmentOn(m.kernel, m.frontend, m.location);
    ExpectOnlyWordsChanged(m, before, after, words);
    SwitchEnvironmentOff(m.kernel, m.frontend, m.location);
    ExpectOnlyWordsChanged(m, before, after, words);
    // Put the environment words back for the next round.
    std::copy(before.begin(), before.begin() + 0x100000, image.Linear().begin());
    // The copy is split at 100000h, the way Watch joined it. The good header returns only when the
    // next round starts, so heapBase is still read from this round's header.
    std::copy(before.begin() + 0x100000, before.end(),
              image.Linear().begin() + image.Header().heapBase());
  }
}

}  // namespace
}  // namespace corvane::testing
