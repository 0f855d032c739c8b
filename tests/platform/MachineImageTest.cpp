// The memory image file: made, mapped, validated when opened.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/HostTempFolder.h"
#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/image/Crc32.h"
#include "platform/machine/image/ImageGuard.h"
#include "platform/machine/image/MachineImage.h"

namespace corvane::testing {
namespace {

// The checksum that seals the boot state and the journal: the standard
// CRC-32 (reflected, polynomial EDB88320h), which files written by earlier
// builds were sealed with.
TEST(Crc32Test, GivesTheStandardChecksum) {
  // The input is a std::string because some rows contain zero bytes, at which a C string would
  // end.
  struct Case {
    std::string bytes;
    uint32_t crc;
  };
  std::string all;
  // Puts each byte value from 0 to 255 into the input once. The counter is an int, since an 8-bit
  // one would wrap at 255 and never reach the end.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {std::string(32, '\0'), 0x190A55ADu},
      {std::string(32, '\xff'), 0xFF6CAB0Bu},
      {all, 0x29058C73u},
  };
  for (const Case& c : cases) {
    // Views the characters as unsigned bytes without copying them. For the first row the span is
    // empty, and the checksum must be 0.
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(Crc32(std::span(data, c.bytes.size())), c.crc) << c.bytes.size() << " bytes";
  }
}

TEST(MachineImageTest, MakesAnImageThatOpensAgainWithItsContents) {
  HostTempFolder temp;
  const auto file = temp.path() / "memory.img";
  {
    // The scope ends the first mapping before the file is opened again, so what is read below has
    // gone through the file.
    auto image = MachineImage::Create(file);
    ASSERT_TRUE(image.ok()) << image.error();
    // 100000h is 1 MB, which also puts the address 12345h written next inside the memory.
    EXPECT_GE(image.value().Linear().size(), 0x100000u);
    image.value().Linear()[0x12345] = 0xAB;
    image.value().Header().setVersion(0x06140A03);
  }
  auto image = MachineImage::Open(file);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image.value().Linear()[0x12345], 0xAB);
  EXPECT_EQ(image.value().Header().version(), 0x06140A03u);
  EXPECT_EQ(image.value().Header().magic(), "CORVMACH");
  // Bytes() spans the whole file, header and descriptor table included, and not just the linear
  // memory.
  EXPECT_EQ(std::filesystem::file_size(file), image.value().Bytes().size());
}

TEST(MachineImageTest, RefusesToMakeOverAFileThatExists) {
  HostTempFolder temp;
  const auto file = temp.WriteFile("memory.img", "keep me");
  auto image = MachineImage::Create(file);
  ASSERT_FALSE(image.ok());
  EXPECT_NE(image.error().find(file.string()), std::string::npos);
  // A refusal is not enough: an open that truncated first and failed later would have lost the
  // contents.
  EXPECT_EQ(HostTempFolder::ReadFile(file), "keep me");
}

TEST(MachineImageTest, TwoMappingsOfOneFileSeeEachOthersWrites) {
  HostTempFolder temp;
  const auto file = temp.path() / "memory.img";
  ASSERT_TRUE(MachineImage::Create(file).ok());
  auto first = MachineImage::Open(file);
  auto second = MachineImage::Open(file);
  ASSERT_TRUE(first.ok() && second.ok());
  // There is no Flush between this write and the read below. Both mappings must show the same
  // memory at once, not only after it is written back.
  first.value().Linear()[0x500] = 0x5A;
  EXPECT_EQ(second.value().Linear()[0x500], 0x5A);
}

TEST(MachineImageTest, ANewImageHasItsSpaceAndIsItsOwnersOnly) {
  HostTempFolder temp;
  const auto file = temp.path() / "memory.img";
  const mode_t umask = ::umask(0);  // the widest umask must not widen the file
  auto image = MachineImage::Create(file);
  ::umask(umask);
  ASSERT_TRUE(image.ok()) << image.error();
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // Reserved, not sparse: the disk holds every byte before the first write.
  EXPECT_GE(static_cast<uint64_t>(info.st_blocks) * 512, static_cast<uint64_t>(info.st_size));
}

TEST(MachineImageTest, AReadOnlyOpenKeepsItsWritesToItself) {
  HostTempFolder temp;
  const auto file = temp.path() / "memory.img";
  ASSERT_TRUE(MachineImage::Create(file).ok());
  auto shared = MachineImage::Open(file);
  auto looking = MachineImage::Open(file, MachineAccess::ReadOnly);
  ASSERT_TRUE(shared.ok() && looking.ok()) << (looking.ok() ? "" : looking.error());
  EXPECT_TRUE(looking.value().readOnly());
  // This write is read through the other image before that one writes anything, because memory
  // that has its own copy no longer shows later changes to the file.
  shared.value().Linear()[0x500] = 0x5A;
  EXPECT_EQ(looking.value().Linear()[0x500], 0x5A);  // it sees the machine
  looking.value().Linear()[0x600] = 0x11;            // and writes only its own copy
  EXPECT_EQ(shared.value().Linear()[0x600], 0x00);
  // Flush on a read-only image counts as a success, so callers need not ask for the access first.
  EXPECT_TRUE(looking.value().Flush());
}

// The file cut short by another process while it is mapped: a touch past
// its new end ends the program with a message naming the file.
TEST(MachineImageTest, AnImageShrunkWhileMappedEndsTheProgramWithItsName) {
  HostTempFolder temp;
  const auto file = temp.path() / "memory.img";
  ASSERT_TRUE(MachineImage::Create(file).ok());
  const auto errors = temp.path() / "stderr";
  // Empties the stdio buffers before the fork. Output still waiting in them would be copied into
  // the child and could appear twice.
  fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child does the damage, because the program that touches the lost memory is meant to end.
  // Its stderr goes to a file that the parent reads afterwards.
  if (child == 0) {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    auto image = MachineImage::Open(file);
    // The exit code tells the parent how far the child came: 10 if the image did not open, 11 if
    // the write past the end went through.
    if (!image.ok()) ::_exit(10);
    ::truncate(file.c_str(), kMachineHeaderSize);
    // The last byte lies in a page wholly past the new end, where a touch raises SIGBUS; a page
    // that still holds part of the file would not. volatile keeps the compiler from dropping a
    // store whose result nobody reads.
    volatile uint8_t* last = image.value().Linear().data() + image.value().Linear().size() - 1;
    *last = 1;  // past the end now
    ::_exit(11);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must have exited and not been killed: the signal has to be caught and turned into a
  // message and an exit code.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kImageLostExitCode);
  const std::string said = HostTempFolder::ReadFile(errors);
  EXPECT_NE(said.find(file.string() + ": the memory image was cut short"), std::string::npos)
      << said;
}

TEST(MachineImageTest, KeepsItsLayoutWhenTheHeaderIsChangedLater) {
  auto image = MachineImage::CreateInMemory();
  ASSERT_TRUE(image.ok());
  // The header lies in the mapped bytes and can be written after the image was checked. The sizes
  // in use must therefore be the ones taken at the start; otherwise the spans would grow past the
  // mapping.
  const auto size = image.value().Linear().size();
  image.value().Header().setLinearSize(0xFFFFFFF0);
  image.value().Header().setTableEntries(0xFFFFFFFF);
  EXPECT_EQ(image.value().Linear().size(), size);
  EXPECT_EQ(image.value().Selectors().Capacity(), kMaxDescriptors);
}

TEST(MachineImageTest, RandomHeadersAreRefusedOrDescribeAnImageInsideTheFile) {
  auto image = MachineImage::CreateInMemory();
  ASSERT_TRUE(image.ok());
  const auto bytes = image.value().Bytes();
  const std::vector<uint8_t> good(bytes.begin(), bytes.begin() + kMachineHeaderSize);
  const uint64_t size = bytes.size();
  // A fixed seed repeats the same headers on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 rng(7);
  int accepted = 0;
  for (int round = 0; round < 5000; ++round) {
    std::vector<uint8_t> header = good;
    const int flips = std::uniform_int_distribution<int>(1, 6)(rng);
    for (int i = 0; i < flips; ++i) {
      // Overwrites one byte in the used part of the header. A position may come up twice and the
      // new value may equal the old one, so a round can change fewer bytes than flips says, or
      // none.
      header[std::uniform_int_distribution<std::size_t>(0, MachineHeader::kUsed - 1)(rng)] =
          static_cast<uint8_t>(rng());
    }
    if (!MachineImage::CheckHeader(header, size)) continue;
    ++accepted;
    const MachineHeader h(header);
    // The sums are made in 64 bits because 32 would wrap: an offset of FFFFFFF0h plus 20h would
    // give 10h and seem to fit. A table entry takes 16 bytes.
    ASSERT_LE(uint64_t{h.tableOffset()} + uint64_t{h.tableEntries()} * 16, size);
    ASSERT_LE(uint64_t{h.linearOffset()} + h.linearSize(), size);
    // The heap base counts from the start of linear memory, so it is held against the linear size
    // and not the file size.
    ASSERT_LE(uint64_t{h.heapBase()} + h.heapSize(), h.linearSize());
    ASSERT_GE(h.linearSize(), 0x100000u);
  }
  // Without this the test would also pass if CheckHeader refused everything and the bounds above
  // were never tried.
  EXPECT_GT(accepted, 0);  // changes to KERNEL's answers alone pass
}

// One way to spoil an image file and a piece of the error it must give. apply is a std::function
// because the closures made by Header() carry a captured patch, which a plain function pointer
// cannot.
struct Damage {
  const char* name;
  std::function<void(const std::filesystem::path& file)> apply;
  const char* problem;  // a piece of the message
};

// Reads the header, lets patch change it and writes it back. MachineHeader works on the vector's
// own bytes, so its setters change what is written. Opening for both reading and writing keeps the
// rest of the file, and the stream closes on return, before the test opens the image.
void PatchHeader(const std::filesystem::path& file,
                 const std::function<void(MachineHeader&)>& patch) {
  std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
  std::vector<uint8_t> bytes(kMachineHeaderSize);
  io.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  MachineHeader header(bytes);
  patch(header);
  // Reading left the stream's single position behind the header. Without this step the patched
  // copy would land after the old one.
  io.seekp(0);
  io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Makes a file damage out of a header change. f is captured by value because the returned function
// outlives this call.
std::function<void(const std::filesystem::path&)> Header(std::function<void(MachineHeader&)> f) {
  return [f](const std::filesystem::path& file) { PatchHeader(file, f); };
}

class MachineImageDamageTest : public ::testing::TestWithParam<Damage> {};

// Starts from a good image each time, so the one change made by apply is the only cause of the
// refusal. The path must be followed by a colon and a space, which makes it the lead-in to the
// problem.
TEST_P(MachineImageDamageTest, RefusesTheFileNamingItAndTheProblem) {
  HostTempFolder temp;
  const auto file = temp.path() / "memory.img";
  ASSERT_TRUE(MachineImage::Create(file).ok());
  GetParam().apply(file);
  auto image = MachineImage::Open(file);
  ASSERT_FALSE(image.ok());
  EXPECT_NE(image.error().find(file.string() + ": "), std::string::npos) << image.error();
  EXPECT_NE(image.error().find(GetParam().problem), std::string::npos) << image.error();
}

// Each header row sets one field and leaves the others valid. 80000h is 512 KB of linear memory,
// half the least allowed. A heap at 9000h would start in the first megabyte, which it must stay
// out of. A file cut to 100 bytes still has its magic, so the complaint is its length and not its
// kind.
INSTANTIATE_TEST_SUITE_P(
    Files, MachineImageDamageTest,
    ::testing::Values(
        Damage{"Foreign", [](const auto& f) { std::ofstream(f) << "GIF89a, not a machine"; },
               "not a machine image"},
        Damage{"Empty", [](const auto& f) { std::ofstream(f, std::ios::trunc); },
               "not a machine image"},
        Damage{"ShortAfterMagic", [](const auto& f) { std::filesystem::resize_file(f, 100); },
               "too short"},
        Damage{"Version", Header([](MachineHeader& h) { h.setFormatVersion(2); }),
               "format version 2"},
        Damage{"HeaderSize", Header([](MachineHeader& h) { h.setHeaderSize(512); }), "header size"},
        Damage{"Truncated",
               [](const auto& f) {
                 // Together with the row below, which adds a single byte, this shows that the size
                 // must match the header exactly, not merely be large enough.
                 std::filesystem::resize_file(f, std::filesystem::file_size(f) - 4096);
               },
               "truncated or extended"},
        Damage{"Extended",
               [](const auto& f) { std::ofstream(f, std::ios::app | std::ios::binary) << "x"; },
               "truncated or extended"},
        Damage{"NoTable", Header([](MachineHeader& h) { h.setTableEntries(0); }),
               "descriptor table has 0 entries"},
        Damage{"TableOutside", Header([](MachineHeader& h) { h.setTableOffset(0x7FFFF000); }),
               "descriptor table at"},
        Damage{"LinearOutside", Header([](MachineHeader& h) { h.setLinearOffset(0x10000000); }),
               "linear memory at"},
        Damage{"SmallLinear", Header([](MachineHeader& h) { h.setLinearSize(0x80000); }),
               "between 1 MB and 16 MB"},
        Damage{"HeapOutside", Header([](MachineHeader& h) { h.setHeapSize(0x7FFFFFFF); }),
               "global heap area"},
        Damage{"HeapInFirstMegabyte", Header([](MachineHeader& h) { h.setHeapBase(0x9000); }),
               "global heap area"},
        Damage{"HeapPointer", Header([](MachineHeader& h) { h.setHeapNext(0x10); }),
               "free pointer"},
        Damage{"ThhookSelector", Header([](MachineHeader& h) { h.setThhook(0x1234, 0); }),
               "THHOOK selector"},
        Damage{"FirstTask", Header([](MachineHeader& h) { h.setFirstTask(0x0008); }), "first task"},
        Damage{"Directory",
               [](const auto& f) {
                 // The file has to go first, since a directory cannot be created over it. What
                 // stands there then exists but cannot be opened as an image.
                 std::filesystem::remove(f);
                 std::filesystem::create_directory(f);
               },
               "cannot be opened"},
        Damage{"Missing", [](const auto& f) { std::filesystem::remove(f); }, "cannot be opened"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
