// The master environment locator on small synthetic images.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env/LocatorFixture.h"
#include "env/MasterEnvLocator.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/GuestThhook.h"

namespace corvane::testing {
namespace {

// Checks the locate on small images built by hand, comparing the location it fills in with the
// blocks the fixture says it laid. The usual order is to begin the DOS chain, lay programs, close
// the chain, add Windows and then locate. The parameterised suites each vary one matter: the size
// of the block, who owns it, how WIN386 is recognised, and how the image is damaged. Success
// returns 0 and failure returns 1 with found left false, while other fields may already be filled
// in by then.
TEST(LocatorTest, FindsTheFirstShellsEnvironmentAndWin386WithoutWritingMemory) {
  SyntheticMachine m;
  m.Typical();
  const auto before = m.FirstMegabyte();

  ASSERT_EQ(m.Locate(), 0);
  EXPECT_TRUE(m.frontend.boxes.empty());
  EXPECT_TRUE(m.frontend.beeps.empty());
  const auto& l = m.location;
  EXPECT_TRUE(l.found);
  EXPECT_EQ(l.topPdb, m.windows.topPdb);
  EXPECT_EQ(l.windowsEnvSelector, m.windows.windowsEnvironment);
  EXPECT_EQ(l.windowsEnvLength, 7);  // 'A=1', zero, 'B=2', zero, zero
  EXPECT_EQ(l.masterSegment, m.shell.environment);
  EXPECT_EQ(l.capacity, 1024);
  EXPECT_EQ(m.kernel.GetSelectorBase(l.masterSelector), m.shell.environment * 16u);
  // The limit is 10000h although the block has only 1024 bytes, so it does not keep an access
  // inside the block; capacity does.
  EXPECT_EQ(m.kernel.GetSelectorLimit(l.masterSelector), 0x10000u);
  ASSERT_TRUE(l.win386EnvWord);
  // The selector starts at the block header and not at the PSP, so the offset of the word includes
  // the 16 header bytes: 10h + 2Ch = 3Ch.
  EXPECT_EQ(m.kernel.GetSelectorBase(l.win386EnvWord->selector), m.win386.pspMcb * 16u);
  EXPECT_EQ(m.kernel.ReadWord(l.win386EnvWord->selector, l.win386EnvWord->offset),
            m.win386.environment);
  EXPECT_EQ(l.win386SavedEnv, m.win386.environment);
  EXPECT_EQ(m.FirstMegabyte(), before);
}

// An 'M' with owner 0008h is not enough to start a chain; the block it leads to has to be sound
// too. The hit at paragraph 2 leads to 2 + 5 + 1 = 8, where no block lies. The one at paragraph 3
// leads to 3 + FFFFh + 1 = 10003h, beyond the last paragraph FFFFh.
TEST(LocatorTest, SkipsFalseFirstHitsInTheInterruptTable) {
  SyntheticMachine m;
  m.Typical();
  const uint8_t hit[] = {0x4D, 0x08, 0x00, 0x05, 0x00};     // 'M', owner 0008h, size 5
  m.builder.PutBytes(0x20, hit);                            // next block at paragraph 8: not 'M'
  const uint8_t farHit[] = {0x4D, 0x08, 0x00, 0xFF, 0xFF};  // its next block lies past 1 MB
  m.builder.PutBytes(0x30, farHit);
  ASSERT_EQ(m.Locate(), 0);
  EXPECT_EQ(m.location.masterSegment, m.shell.environment);
  EXPECT_TRUE(m.location.win386EnvWord);
}

// With the environment in front, the walk meets it before it has seen the program's PSP block, so
// the owner has to be looked up from the owner word and cannot be remembered from an earlier step.
TEST(LocatorTest, FindsTheShellsEnvironmentBeforeOrAfterItsPsp) {
  for (bool afterPsp : {false, true}) {
    SCOPED_TRACE(afterPsp ? "after" : "before");
    SyntheticMachine m;
    m.BeginDos();
    m.shell = m.Shell(512, afterPsp);
    m.win386 = m.Win386();
    m.builder.EndChain();
    m.AddWindows();
    ASSERT_EQ(m.Locate(), 0);
    EXPECT_EQ(m.location.masterSegment, m.shell.environment);
    EXPECT_EQ(m.location.capacity, 512);
  }
}

// A block must have at least 160 bytes, and more paragraphs than Windows' environment needs. An
// end marker at 300 makes 301 bytes, which take 19 paragraphs, so 320 bytes (20 paragraphs) pass
// and 304 bytes (19) do not.
struct SizeCase {
  uint16_t windowsEnd;  // end marker of Windows' environment
  uint16_t shellBytes;  // the shell's environment block
  bool accepted;
  int16_t capacity;  // as the locator measures it
};

class LocatorSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LocatorSizeTest, AcceptsABlockOnlyWhenItIsLargeEnough) {
  const auto& c = GetParam();
  SyntheticMachine m;
  m.BeginDos();
  m.shell = m.Shell(c.shellBytes);  // the only candidate: no WIN386 with a block of its own
  m.builder.EndChain();
  // Only the place of the end marker matters here, as the size rule works from this length.
  m.AddWindows(SyntheticMachine::EnvironmentOfLength(c.windowsEnd));

  const uint16_t result = m.Locate();
  EXPECT_EQ(m.location.windowsEnvLength, c.windowsEnd);
  // Holds for refused blocks too: the measured capacity stays in the location after a failure, so
  // only found and the result tell whether the block was taken.
  EXPECT_EQ(m.location.capacity, c.capacity);
  EXPECT_EQ(m.location.found, c.accepted);
  if (c.accepted) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m.location.masterSegment, m.shell.environment);
  } else {
    EXPECT_EQ(result, 1);
    m.ExpectLocateFailed();
  }
}

// The capacity is kept in a signed 16-bit value: 32752 is the largest multiple of 16 that stays
// positive, and 65520 becomes 65520 - 65536 = -16. Negative values fall under the minimum of 160,
// so very large blocks are refused just like tiny ones.
INSTANTIATE_TEST_SUITE_P(
    Limits, LocatorSizeTest,
    ::testing::Values(SizeCase{3, 144, false, 144},  // below 160 even for a tiny Windows env
                      SizeCase{3, 160, true, 160}, SizeCase{300, 320, true, 320},  // 19 < 20
                      SizeCase{300, 304, false, 304},                              // 19 < 19 fails
                      SizeCase{3, 32752, true, 32752},    // 2047 paragraphs
                      SizeCase{3, 32768, false, -32768},  // 2048 paragraphs: negative in 16 bits
                      SizeCase{3, 65520, false, -16}));   // 4095 paragraphs

// Windows needs 19 paragraphs here. The 304-byte block has just 19 and is passed over, the
// 1024-byte block has 64 and is taken, and the 2048-byte block must not replace it although it is
// larger.
TEST(LocatorTest, PassesOverASmallBlockForALaterShellAndKeepsTheFirstAcceptable) {
  SyntheticMachine m;
  m.BeginDos();
  const auto small = m.Shell(304);
  const auto second = m.Shell(1024);
  m.Shell(2048);  // acceptable too, but comes later
  m.win386 = m.Win386();
  m.builder.EndChain();
  m.AddWindows(SyntheticMachine::EnvironmentOfLength(300));
  ASSERT_EQ(m.Locate(), 0);
  EXPECT_NE(m.location.masterSegment, small.environment);
  EXPECT_EQ(m.location.masterSegment, second.environment);
  EXPECT_EQ(m.location.capacity, 1024);
}

// The shell in front has 144 bytes, under the minimum of 160, and the one that would do lies
// behind WIN386, where the walk has already ended.
TEST(LocatorTest, NeverLooksPastWin386sPsp) {
  SyntheticMachine m;
  m.BeginDos();
  m.Shell(144);
  m.win386 = m.Win386();
  m.Shell(1024);  // would qualify, but lies behind WIN386
  m.builder.EndChain();
  m.AddWindows();
  EXPECT_EQ(m.Locate(), 1);
  // WIN386's word is recorded even though no master block was found, so its presence does not mean
  // that the locate succeeded.
  EXPECT_TRUE(m.location.win386EnvWord);
  m.ExpectLocateFailed();
}

// A block counts as an environment only when its owner is a program whose
// PSP block ('M') owns itself and whose word 2Ch names this block; WIN386's
// PSP block is recognised before it is looked at as anybody's environment.
struct OwnerCase {
  const char* name;
  // Runs after the DOS part is begun and before Windows is added, so it has to lay its programs
  // and end the chain itself.
  void (*arrange)(SyntheticMachine& m);
  bool found;
};

class LocatorOwnerTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(LocatorOwnerTest, TakesOnlyTheNamedEnvironmentOfAProgramThatOwnsItsBlock) {
  SyntheticMachine m;
  m.BeginDos();
  GetParam().arrange(m);
  m.AddWindows();
  EXPECT_EQ(m.Locate(), GetParam().found ? 0 : 1);
  EXPECT_EQ(m.location.found, GetParam().found);
  if (GetParam().found) {
    EXPECT_EQ(m.location.masterSegment, m.shell.environment);
  }
}

// The control case: the same kind of shell as in the cases below but without their change, so that
// their failure can be put down to that change.
void SoundShell(SyntheticMachine& m) {
  m.shell = m.Shell(1024, false);
  m.builder.EndChain();
}
// The owner's header must be an 'M' block, and here it is a 'Z'. The environment lies in front of
// the PSP block, so the walk still reaches it before the chain ends. EndChain is not called
// because the PSP block itself is now last.
void OwnersMcbIsTheLastBlock(SyntheticMachine& m) {
  m.shell = m.Shell(1024, false);  // its PSP block ends the chain
  m.image.Linear()[m.shell.pspMcb * 16u] = kMcbLast;
}
// The PSP still names the environment, but its own block now belongs to DOS, so the owner no
// longer passes as a program.
void OwnersBlockBelongsToAnother(SyntheticMachine& m) {
  m.shell = m.Shell(1024, false);
  Write16le(m.image.Linear(), m.shell.pspMcb * 16u + McbView::kOwner, kMcbOwnerDos);
  m.builder.EndChain();
}
// One paragraph off is enough: word 2Ch must name the very block being looked at.
void OwnerNamesAnotherBlock(SyntheticMachine& m) {
  m.shell = m.Shell(1024);
  Write16le(m.image.Linear(), m.shell.psp * 16u + PspView::kEnvironment,
            static_cast<uint16_t>(m.shell.environment + 1));
  m.builder.EndChain();
}
void Win386NamesItsOwnPspBlock(SyntheticMachine& m) {
  // Large enough to be taken, were it looked at before it ends the walk.
  m.win386 = m.Win386();
  // The block is then owned by its own PSP and also named by word 2Ch, so it would meet both
  // ownership rules. Only recognising WIN386 first keeps it from being taken as the master block.
  Write16le(m.image.Linear(), m.win386.psp * 16u + PspView::kEnvironment, m.win386.psp);
  m.builder.EndChain();
}

INSTANTIATE_TEST_SUITE_P(
    Owners, LocatorOwnerTest,
    ::testing::Values(OwnerCase{"SoundShell", SoundShell, true},
                      OwnerCase{"OwnersMcbIsTheLastBlock", OwnersMcbIsTheLastBlock, false},
                      OwnerCase{"OwnersBlockBelongsToAnother", OwnersBlockBelongsToAnother, false},
                      OwnerCase{"OwnerNamesAnotherBlock", OwnerNamesAnotherBlock, false},
                      OwnerCase{"Win386NamesItsOwnPspBlock", Win386NamesItsOwnPspBlock, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Either sign is enough: the file name in the path behind the environment, or the name in the
// block header when the path does not match or is absent.
struct Win386Case {
  const char* mcbName;
  const char* path;
  bool pathBehind;
  bool recognised;
};

class LocatorWin386Test : public ::testing::TestWithParam<Win386Case> {};

// The shell is always acceptable, so the locate succeeds in every case and only WIN386's word
// tells whether the program was recognised.
TEST_P(LocatorWin386Test, RecognisesWin386ByItsPathOrElseItsMcbName) {
  const auto& c = GetParam();
  SyntheticMachine m;
  m.BeginDos();
  m.shell = m.Shell(1024);
  const auto program = m.Program(c.mcbName, c.path, c.pathBehind);
  m.builder.EndChain();
  m.AddWindows();
  ASSERT_EQ(m.Locate(), 0);
  if (c.recognised) {
    ASSERT_TRUE(m.location.win386EnvWord);
    EXPECT_EQ(m.kernel.GetSelectorBase(m.location.win386EnvWord->selector), program.pspMcb * 16u);
    EXPECT_EQ(m.location.win386SavedEnv, program.environment);
  } else {
    EXPECT_FALSE(m.location.win386EnvWord);  // the chain ended at its 'Z' block
  }
}

// Letter case is ignored. Only the last part of the path counts, so a folder named WIN386 does not
// match, and the file name needs only to begin with WIN386, which lets WIN386X.EXE through while
// WIN38.EXE is too short.
INSTANTIATE_TEST_SUITE_P(
    Names, LocatorWin386Test,
    ::testing::Values(Win386Case{"KRNL", "C:\\WINDOWS\\SYSTEM\\WIN386.EXE", true, true},
                      Win386Case{"KRNL", "c:\\windows\\system\\win386.exe", true, true},
                      Win386Case{"win386", "C:\\WINDOWS\\KRNL386.EXE", true, true},
                      Win386Case{"Win386", "", false, true},
                      Win386Case{"OTHER", "C:\\WIN386X.EXE", true, true},
                      Win386Case{"OTHER", "C:\\WINDOWS\\WIN38.EXE", true, false},
                      Win386Case{"OTHER", "C:\\WIN386\\KRNL.EXE", true, false},
                      Win386Case{"WIN38", "", false, false}));

struct CountCase {
  std::vector<uint8_t> count;  // the bytes between the closing empty string and the path
  bool recognised;
};

class LocatorCountWordTest : public ::testing::TestWithParam<CountCase> {};

// A word from 1 to 9 behind the environment is taken as a count and stepped over; otherwise the
// path is read from where the word stands.
TEST_P(LocatorCountWordTest, StepsOverACountWordBetweenOneAndNine) {
  const auto& c = GetParam();
  SyntheticMachine m;
  m.BeginDos();
  m.shell = m.Shell(1024);
  // The block name is OTHER, so only the path can identify the program. The builder is told to
  // write no path, because the test puts its own bytes there: 5 for the environment, up to 2 for
  // the count and 14 for the path, 21 of the 64 available.
  const auto program = m.builder.AppendProgram({.name = "OTHER",
                                                .path = "",
                                                .pspParagraphs = 0x20,
                                                .environment = {"A=1"},
                                                .environmentSize = 64,
                                                .environmentAfterPsp = false,
                                                .pathBehindEnvironment = false,
                                                .parent = 0});
  std::vector<uint8_t> tail = c.count;
  const std::string path = "C:\\WIN386.EXE";
  tail.insert(tail.end(), path.begin(), path.end());
  tail.push_back(0);
  m.builder.PutBytes(program.environment * 16u + 5, tail);  // behind 'A=1', zero, zero
  m.builder.EndChain();
  m.AddWindows();
  ASSERT_EQ(m.Locate(), 0);
  EXPECT_EQ(m.location.win386EnvWord.has_value(), c.recognised);
}

// 0Ah followed by 00h is not stepped over and reads as a one-character path that ends at the zero,
// so WIN386 behind it is never seen. With two zeros the path is empty in the same way.
INSTANTIATE_TEST_SUITE_P(Words, LocatorCountWordTest,
                         ::testing::Values(CountCase{{0x01, 0x00}, true},
                                           CountCase{{0x02, 0x00}, true},
                                           CountCase{{0x09, 0x00}, true},
                                           CountCase{{}, true},  // the path directly behind
                                           CountCase{{0x0A, 0x00}, false},
                                           CountCase{{0x00, 0x00}, false},
                                           // -1 counts nothing: the path text then begins
                                           // with these bytes, and its file name is still
                                           // WIN386.
                                           CountCase{{0xFF, 0xFF}, true}));

// A missing WIN386 is no failure. A saved environment of 0 goes with it, so a caller has to test
// the optional word before using either.
TEST(LocatorTest, SucceedsWithoutWin386AndLeavesItsWordUnset) {
  SyntheticMachine m;
  m.BeginDos();
  m.shell = m.Shell(1024);
  m.builder.EndChain();
  m.AddWindows();
  ASSERT_EQ(m.Locate(), 0);
  EXPECT_TRUE(m.location.found);
  EXPECT_FALSE(m.location.win386EnvWord);
  EXPECT_EQ(m.location.win386SavedEnv, 0);
}

// The lookup can fail at two steps, at the kernel's module handle or at the address of THHOOK, and
// both must end alike: the THHOOK box first, then a second box, and one beep for the two together.
TEST(LocatorTest, ReportsAMissingThhookAndFails) {
  for (bool noModule : {false, true}) {
    SyntheticMachine m;
    m.Typical();
    if (noModule) {
      m.image.Header().setKernelModule(0);
    } else {
      m.image.Header().setThhook(0, 0);
    }
    EXPECT_EQ(m.Locate(), 1);
    ASSERT_EQ(m.frontend.boxes.size(), 2u);
    EXPECT_EQ(m.frontend.boxes[0].text, "Can't find THHook");
    EXPECT_EQ(m.frontend.boxes[0].caption, "THHook");
    EXPECT_EQ(m.frontend.boxes[0].style, MB_OK);
    EXPECT_FALSE(m.frontend.boxes[0].owned);
    m.ExpectLocateFailed();
    EXPECT_EQ(m.frontend.beeps.size(), 1u);
    EXPECT_FALSE(m.location.found);
  }
}

// Only the first line is fixed word for word. Something has to follow it, but the test leaves open
// what.
TEST(LocatorTest, FailureBoxNamesASupportLine) {
  const std::string text(kLocateFailedText);
  EXPECT_TRUE(text.starts_with("Problems locating Master Environment\r\n"));
  EXPECT_GT(text.size(), std::string("Problems locating Master Environment\r\n").size());
}

// A kernel that refuses one base, to show the walk's answer to a refused move.
class RefusingKernel : public Kernel {
 public:
  // Keeps a reference only, so the inner kernel has to outlive this one.
  RefusingKernel(Kernel& inner, uint32_t refusedBase) : inner_(inner), refused_(refusedBase) {}
  uint32_t GetVersion() const override { return inner_.GetVersion(); }
  uint32_t GetWinFlags() const override { return inner_.GetWinFlags(); }
  uint16_t GetModuleHandle(std::string_view n) const override { return inner_.GetModuleHandle(n); }
  uint32_t GetProcAddress(uint16_t m, std::string_view n) const override {
    return inner_.GetProcAddress(m, n);
  }
  uint32_t GetCurrentTask() const override { return inner_.GetCurrentTask(); }
  uint16_t DataSelector() const override { return inner_.DataSelector(); }
  uint32_t MemorySize() const override { return inner_.MemorySize(); }
  uint16_t AllocSelector(uint16_t s) override { return inner_.AllocSelector(s); }
  uint16_t FreeSelector(uint16_t s) override { return inner_.FreeSelector(s); }
  // Returns 0, the failure answer, without calling the inner kernel, so the selector keeps the
  // base it had. Only the exact linear address is refused.
  uint16_t SetSelectorBase(uint16_t s, uint32_t base) override {
    return base == refused_ ? 0 : inner_.SetSelectorBase(s, base);
  }
  bool SetSelectorLimit(uint16_t s, uint32_t l) override { return inner_.SetSelectorLimit(s, l); }
  std::optional<uint32_t> GetSelectorBase(uint16_t s) const override {
    return inner_.GetSelectorBase(s);
  }
  std::optional<uint32_t> GetSelectorLimit(uint16_t s) const override {
    return inner_.GetSelectorLimit(s);
  }
  std::optional<std::span<uint8_t>> Bytes(uint16_t s, uint32_t o, uint32_t n) const override {
    return inner_.Bytes(s, o, n);
  }

 private:
  Kernel& inner_;
  uint32_t refused_;
};

// The header of an owner lies one paragraph below it, and 0 - 1 wraps to FFFFh in 16 bits, which
// is linear FFFF0h, the base refused here. The refusal costs one box for that block and does not
// end the walk: the shell and WIN386 behind it are still found.
TEST(LocatorTest, ShowsErrorWhenAnOwnersMcbCannotBeReachedAndGoesOn) {
  SyntheticMachine m;
  m.BeginDos();
  m.builder.AppendBlock(kMcbOwnerFree, 0x10);  // owner 0: its owner's MCB is paragraph FFFFh
  m.shell = m.Shell(1024);
  m.win386 = m.Win386();
  m.builder.EndChain();
  m.AddWindows();
  // Wrapped only now, after the image has been laid through the plain kernel, so the refusal can
  // affect nothing but the locate.
  RefusingKernel kernel(m.kernel, 0xFFFF0);
  ASSERT_EQ(LocateMasterEnvironment(kernel, m.frontend, m.location), 0);
  ASSERT_EQ(m.frontend.boxes.size(), 1u);
  EXPECT_EQ(m.frontend.boxes[0].text, "ERROR");
  EXPECT_EQ(m.frontend.boxes[0].caption, "ERROR");
  EXPECT_EQ(m.frontend.boxes[0].style, MB_OK);
  EXPECT_EQ(m.location.masterSegment, m.shell.environment);
  EXPECT_TRUE(m.location.win386EnvWord);
}

// Damaged images end the locate with its failure result.
struct DamageCase {
  const char* name;
  // Has to add Windows itself, since some cases change the chain before that and others change
  // what AddWindows has laid.
  void (*damage)(SyntheticMachine& m);
};

class LocatorDamageTest : public ::testing::TestWithParam<DamageCase> {};

// The shell would be large enough in a sound image. Where the chain breaks behind it, having
// passed a good block must not save the locate.
TEST_P(LocatorDamageTest, FailsWithTheFailureBox) {
  SyntheticMachine m;
  m.BeginDos();
  m.shell = m.Shell(1024);
  GetParam().damage(m);
  EXPECT_EQ(m.Locate(), 1);
  EXPECT_FALSE(m.location.found);
  m.ExpectLocateFailed();
}

// A block at N of size FFFFh - N - 1 puts the next one at N + size + 1 = FFFFh. That one has size
// 0 and is still an 'M', so its successor would be paragraph 10000h, just past the megabyte, and
// the walk must stop there.
void ChainNeverEnds(SyntheticMachine& m) {
  // 'M' blocks up to the last paragraph of the first megabyte, none of them 'Z'.
  m.builder.AppendBlock(kMcbOwnerFree, static_cast<uint16_t>(0xFFFF - m.builder.NextMcb() - 1));
  m.builder.PutMcb(0xFFFF, kMcbMiddle, kMcbOwnerFree, 0);
  m.AddWindows();
}
// The next header would lie at N + FF01h, which passes FFFFh for any N from FFh up.
void SizePastFirstMegabyte(SyntheticMachine& m) {
  m.builder.AppendBlock(kMcbOwnerFree, 0xFF00);
  m.AddWindows();
}
// Nothing follows a 'Z' block, so its size is never used to find another one. It must still be
// checked, or a block reaching past the megabyte would count as a proper end.
void LastBlockPastFirstMegabyte(SyntheticMachine& m) {
  m.builder.PutMcb(m.builder.NextMcb(), kMcbLast, kMcbOwnerFree, 0xFFF0);
  m.AddWindows();
}
// Stands where the chain expects its next header, and is neither 'M' nor 'Z'.
void BadSignature(SyntheticMachine& m) {
  m.builder.PutMcb(m.builder.NextMcb(), 'X', kMcbOwnerFree, 0x10);
  m.AddWindows();
}
// Spoils the very first header. The blocks behind it are intact, but the search has no DOS block
// left there to start from.
void NoChainAtAll(SyntheticMachine& m) {
  m.builder.PutMcb(kDosMcb, 'X', kMcbOwnerDos, 0x10);
  m.builder.EndChain();
  m.AddWindows();
}
// The limit allows 64 KB, but only 64 bytes of memory remain behind the base, and none of them is
// zero. The search for the end marker has to stop at the end of memory.
void WindowsEnvironmentRunsPastMemory(SyntheticMachine& m) {
  m.builder.EndChain();
  m.AddWindows();
  const auto size = m.kernel.MemorySize();
  auto linear = m.image.Linear();
  std::fill(linear.end() - 64, linear.end(), uint8_t{'x'});
  m.kernel.SetSelectorBase(m.windows.windowsEnvironment, size - 64);
  m.kernel.SetSelectorLimit(m.windows.windowsEnvironment, 0xFFFF);
}
// Here the whole segment is filled with text, so it is the limit and not the end of memory that
// has to stop the search. The span refers to machine memory, so filling it changes the image.
void WindowsEnvironmentWithoutEndMarker(SyntheticMachine& m) {
  m.builder.EndChain();
  m.AddWindows({"A=1"});
  auto bytes = m.kernel.BytesUpTo(m.windows.windowsEnvironment, 0, 0x10000);
  std::fill(bytes.begin(), bytes.end(), uint8_t{'x'});
}
// Cuts the segment off shortly after the start of the THHOOK block, so the fields behind that
// point cannot be read.
void ThhookPastItsLimit(SyntheticMachine& m) {
  m.builder.EndChain();
  m.AddWindows();
  m.kernel.SetSelectorLimit(m.windows.kernelData, m.windows.thhookOffset + 8);
}
// The word itself is readable but names a selector that leads nowhere, so the failure shows only
// when the locator follows it.
void TopPdbNoSelector(SyntheticMachine& m) {
  m.builder.EndChain();
  m.AddWindows();
  m.kernel.WriteWord(m.windows.kernelData, m.windows.thhookOffset + ThhookView::kTopPdb, 0x7FFF);
}

// The name field becomes part of the test name, so it must be unique in the list and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Images, LocatorDamageTest,
    ::testing::Values(
        DamageCase{"ChainNeverEnds", ChainNeverEnds},
        DamageCase{"SizePastFirstMegabyte", SizePastFirstMegabyte},
        DamageCase{"LastBlockPastFirstMegabyte", LastBlockPastFirstMegabyte},
        DamageCase{"BadSignature", BadSignature}, DamageCase{"NoChainAtAll", NoChainAtAll},
        DamageCase{"WindowsEnvironmentRunsPastMemory", WindowsEnvironmentRunsPastMemory},
        DamageCase{"WindowsEnvironmentWithoutEndMarker", WindowsEnvironmentWithoutEndMarker},
        DamageCase{"ThhookPastItsLimit", ThhookPastItsLimit},
        DamageCase{"TopPdbNoSelector", TopPdbNoSelector}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
