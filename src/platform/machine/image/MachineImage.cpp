/*
 * Makes, opens, checks and maps machine images, and hands out views over the mapped bytes. Create
 * and CreateInMemory work out the size, map it, write the header with Lay and run CheckHeader on
 * the result; Open checks a header read from the file before it maps, then the mapped one. All
 * three end with TakeLayout, whose saved offsets Linear and Selectors use, so an image is ready
 * only after that call. One MachineImage owns one mapping: moves hand it over and the destructor
 * unmaps it.
 */
#include "platform/machine/image/MachineImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/machine/image/ImageGuard.h"
#include "platform/text/Format.h"

namespace corvane {

namespace {

std::string Hex(uint64_t value) {
  return HexText(value) + "h";
}

MachineError FileError(const std::filesystem::path& file, const std::string& what) {
  return MachineError{file.string() + ": " + what};
}

constexpr uint32_t kPage = 4096;

// The unit must not be 0. With unit 4096, 256 gives 4096, 4096 stays as it is and 4097 gives 8192.
uint64_t RoundUp(uint64_t value, uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

}  // namespace

MachineImage::MachineImage(std::filesystem::path file, uint8_t* data, std::size_t size)
    : file_(std::move(file)), data_(data), size_(size) {}

MachineImage::MachineImage(MachineImage&& other) noexcept
    : file_(std::move(other.file_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      readOnly_(other.readOnly_),
      layout_(std::exchange(other.layout_, {})) {}

MachineImage& MachineImage::operator=(MachineImage&& other) noexcept {
  // Assigning an image to itself would otherwise unmap the memory it keeps. The old mapping goes
  // first, as the lines after it overwrite the pointer to it.
  if (this != &other) {
    Unmap(data_, size_);
    file_ = std::move(other.file_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    readOnly_ = other.readOnly_;
    layout_ = std::exchange(other.layout_, {});
  }
  return *this;
}

MachineImage::~MachineImage() {
  Unmap(data_, size_);
}

MachineHeader MachineImage::Header() const {
  return MachineHeader(Bytes().first(kMachineHeaderSize));
}

// Called once CheckHeader has passed. Until then the layout is all zeros, and Linear and Selectors
// work on empty spans.
void MachineImage::TakeLayout() {
  const auto header = Header();
  layout_ = {header.tableOffset(), header.tableEntries(), header.linearOffset(),
             header.linearSize()};
}

std::span<uint8_t> MachineImage::Linear() const {
  return Bytes().subspan(layout_.linearOffset, layout_.linearSize);
}

SelectorTable MachineImage::Selectors() const {
  return SelectorTable(
      Bytes().subspan(layout_.tableOffset, std::size_t{layout_.tableEntries} * kDescriptorSize),
      layout_.linearSize);
}

// An image in memory, a moved-from one and a read-only one have nothing to write back, which
// counts as success. Otherwise MS_SYNC waits until the write is done.
bool MachineImage::Flush() const {
  if (file_.empty() || !data_ || readOnly_) return true;
  return ::msync(data_, size_, MS_SYNC) == 0;
}

// Must add up the same areas as Lay places, or CheckHeader refuses the new image. The default
// sizes give 4096 + 131072 + 2097152 = 2232320 bytes.
uint64_t MachineImage::FileSizeFor(const MachineImageSizes& sizes) {
  const uint64_t table = RoundUp(uint64_t{sizes.descriptors} * kDescriptorSize, kPage);
  return kMachineHeaderSize + table + sizes.linearSize;
}

// Expects zero-filled bytes: fields not set here stay 0, and CheckHeader skips selectors that are
// 0. By default the table lies at 1000h and linear memory at 21000h.
void MachineImage::Lay(std::span<uint8_t> bytes, const MachineImageSizes& sizes) {
  MachineHeader header(bytes.first(kMachineHeaderSize));
  const uint64_t table = RoundUp(uint64_t{sizes.descriptors} * kDescriptorSize, kPage);
  header.setMagic();
  header.setFormatVersion(kMachineFormatVersion);
  header.setHeaderSize(static_cast<uint16_t>(kMachineHeaderSize));
  header.setFileSize(static_cast<uint32_t>(bytes.size()));
  header.setTableOffset(kMachineHeaderSize);
  header.setTableEntries(sizes.descriptors);
  header.setLinearOffset(static_cast<uint32_t>(kMachineHeaderSize + table));
  header.setLinearSize(sizes.linearSize);
  header.setHeapBase(sizes.heapBase);
  // The heap takes the rest of linear memory: 200000h - 110000h = F0000h by default. A base past
  // the end gives 0 instead of a wrapped difference, and CheckHeader then refuses that base.
  header.setHeapSize(sizes.heapBase <= sizes.linearSize ? sizes.linearSize - sizes.heapBase : 0);
  header.setHeapNext(sizes.heapBase);
}

// Stops at the first rule broken. The bytes may be just the start of the file, so the areas are
// measured against fileSize, not bytes.size().
Result<Done> MachineImage::CheckHeader(std::span<const uint8_t> bytes, uint64_t fileSize) {
  // Tested before the length, so a short foreign file is reported as foreign; an empty file is
  // refused here too.
  if (bytes.size() < kMachineMagic.size() ||
      std::memcmp(bytes.data(), kMachineMagic.data(), kMachineMagic.size()) != 0) {
    return Error{"not a machine image (its magic is not \"CORVMACH\")"};
  }
  if (bytes.size() < kMachineHeaderSize || fileSize < kMachineHeaderSize) {
    return Error{"the file is too short to hold a machine image header"};
  }
  // MachineHeader wants writable bytes. The copy also holds the fields still during the checks,
  // even if another process writes to a shared mapping.
  std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + kMachineHeaderSize);
  const MachineHeader header(copy);
  if (header.formatVersion() != kMachineFormatVersion) {
    return Error{"format version " + std::to_string(header.formatVersion()) +
                 " is not supported (this build reads version " +
                 std::to_string(kMachineFormatVersion) + ")"};
  }
  if (header.headerSize() != kMachineHeaderSize) {
    return Error{"the header size " + Hex(header.headerSize()) + " is not " +
                 Hex(kMachineHeaderSize)};
  }
  if (header.fileSize() != fileSize) {
    return Error{"the header gives a size of " + std::to_string(header.fileSize()) +
                 " bytes but the file holds " + std::to_string(fileSize) +
                 " (truncated or extended)"};
  }
  // Summed in 64 bits: in 32, an offset of FFFFF000h plus 256 entries of 16 bytes would wrap to 0
  // and seem to lie inside the file.
  const uint64_t tableEnd =
      uint64_t{header.tableOffset()} + uint64_t{header.tableEntries()} * kDescriptorSize;
  if (header.tableEntries() < kMinDescriptors || header.tableEntries() > kMaxDescriptors) {
    return Error{"the descriptor table has " + std::to_string(header.tableEntries()) +
                 " entries (" + std::to_string(kMinDescriptors) + " to " +
                 std::to_string(kMaxDescriptors) + " allowed)"};
  }
  if (header.tableOffset() < kMachineHeaderSize || header.tableOffset() % kPage != 0 ||
      tableEnd > fileSize) {
    return Error{"the descriptor table at " + Hex(header.tableOffset()) + " lies outside the file"};
  }
  const uint64_t linearEnd = uint64_t{header.linearOffset()} + header.linearSize();
  // Linear memory may start right at the table's end but not before it, or guest writes would
  // change descriptors.
  if (header.linearOffset() < tableEnd || header.linearOffset() % kPage != 0 ||
      linearEnd > fileSize) {
    return Error{"the linear memory at " + Hex(header.linearOffset()) + " (" +
                 Hex(header.linearSize()) + " bytes) lies outside the file or over the table"};
  }
  if (header.linearSize() < kFirstMegabyte || header.linearSize() > kMaxLinearSize ||
      header.linearSize() % 16 != 0) {
    return Error{"the linear memory size " + Hex(header.linearSize()) +
                 " is not a multiple of 16 between 1 MB and 16 MB"};
  }
  const uint64_t heapEnd = uint64_t{header.heapBase()} + header.heapSize();
  if (header.heapBase() < kFirstMegabyte || heapEnd > header.linearSize()) {
    return Error{"the global heap area at " + Hex(header.heapBase()) + " (" +
                 Hex(header.heapSize()) +
                 " bytes) lies outside linear memory above the first megabyte"};
  }
  // The free pointer may equal the heap's end: no byte is then left.
  if (header.heapNext() < header.heapBase() || header.heapNext() > heapEnd) {
    return Error{"the global heap's free pointer " + Hex(header.heapNext()) +
                 " lies outside the heap area"};
  }
  const std::array<std::pair<const char*, uint16_t>, 5> selectors{{
      {"KERNEL module handle", header.kernelModule()},
      {"THHOOK selector", header.thhookSelector()},
      {"first task", header.firstTask()},
      {"current task", header.currentTask()},
      {"data selector", header.dataSelector()},
  }};
  for (const auto& [name, selector] : selectors) {
    if (selector == 0) continue;
    // The bits above the low three are the table index. With 16 entries, 0087h gives index 16 and
    // is refused, as the last is 15.
    const uint32_t index = selector >> 3;
    if ((selector & SelectorTable::kSelectorBits) != SelectorTable::kSelectorBits ||
        index >= header.tableEntries()) {
      return Error{std::string("the header's ") + name + " " + Hex(selector) +
                   " names no entry of the descriptor table"};
    }
  }
  return Done{};
}

MachineResult<MachineImage> MachineImage::Map(std::filesystem::path file, int fd, std::size_t size,
                                              bool readOnly) {
  // A file opened for reading only cannot be mapped shared with PROT_WRITE, so a read-only image
  // is mapped privately. A negative fd asks for anonymous memory.
  const int flags = fd < 0 ? MAP_SHARED | MAP_ANONYMOUS : readOnly ? MAP_PRIVATE : MAP_SHARED;
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, fd, 0);
  if (data == MAP_FAILED) {
    return FileError(file.empty() ? "(memory)" : file,
                     std::string("cannot be mapped: ") + std::strerror(errno));
  }
  // A file another process shrinks would turn a touch of a page past its
  // new end into SIGBUS: the guard ends the program with a message instead.
  if (fd >= 0) GuardMapping(data, size, file.string());
  // From here the image owns the mapping, so a caller's early return unmaps it. The path is moved
  // only now because the guard needed its text.
  MachineImage image(std::move(file), static_cast<uint8_t*>(data), size);
  image.readOnly_ = readOnly;
  return image;
}

void MachineImage::Unmap(uint8_t* data, std::size_t size) {
  if (!data) return;
  // Must come before munmap: once unmapped, the address may be given to another mapping, which
  // this slot would then wrongly cover. An anonymous mapping has no slot to free.
  UnguardMapping(data);
  ::munmap(data, size);
}

MachineResult<MachineImage> MachineImage::Create(const std::filesystem::path& file,
                                                 const MachineImageSizes& sizes) {
  const uint64_t size = FileSizeFor(sizes);
  // O_EXCL makes the file this call's own, so the unlinks on the failure paths below cannot remove
  // an image that was there before. They also let a later Create use the same name.
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) {
    return FileError(file, std::string("cannot be created: ") + std::strerror(errno));
  }
  ::fchmod(fd.get(), 0600);  // whatever the umask
  // The space is reserved now: a sparse file on a full disk would fail at
  // the first write of a page, as SIGBUS.
  if (const int error = ::posix_fallocate(fd.get(), 0, static_cast<off_t>(size)); error != 0) {
    ::unlink(file.c_str());
    // posix_fallocate returns its error number and does not set errno, so the text is made from
    // the returned value.
    return FileError(file, std::string("cannot be given its ") + std::to_string(size) +
                               " bytes: " + std::strerror(error));
  }
  auto image = Map(file, fd.get(), size);
  if (!image) {
    ::unlink(file.c_str());
    return image;
  }
  Lay(image.value().Bytes(), sizes);
  if (auto checked = CheckHeader(image.value().Bytes(), size); !checked) {
    ::unlink(file.c_str());
    return FileError(file, checked.error());
  }
  image.value().TakeLayout();
  return image;
}

MachineResult<MachineImage> MachineImage::CreateInMemory(const MachineImageSizes& sizes) {
  const uint64_t size = FileSizeFor(sizes);
  auto image = Map({}, -1, size);
  if (!image) return image;
  Lay(image.value().Bytes(), sizes);
  if (auto checked = CheckHeader(image.value().Bytes(), size); !checked) {
    return MachineError{"(memory): " + checked.error()};
  }
  image.value().TakeLayout();
  return image;
}

MachineResult<MachineImage> MachineImage::Open(const std::filesystem::path& file,
                                               MachineAccess access) {
  const bool readOnly = access == MachineAccess::ReadOnly;
  UniqueFd fd(::open(file.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC));
  if (fd.get() < 0) {
    return FileError(file, std::string("cannot be opened: ") + std::strerror(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return FileError(file, std::string("cannot be examined: ") + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return FileError(file, "is not a regular file");
  const auto fileSize = static_cast<uint64_t>(info.st_size);

  // The header is checked from a copy before anything is mapped.
  std::vector<uint8_t> header(std::min<uint64_t>(fileSize, kMachineHeaderSize));
  std::size_t got = 0;
  // One pread may give fewer bytes than asked. A file shorter than a header fills a shorter
  // buffer, which CheckHeader refuses, so an empty file never reaches mmap, which rejects a length
  // of 0.
  while (got < header.size()) {
    const ssize_t n =
        ::pread(fd.get(), header.data() + got, header.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return FileError(file, std::string("cannot be read: ") + std::strerror(errno));
    got += static_cast<std::size_t>(n);
  }
  if (auto checked = CheckHeader(header, fileSize); !checked)
    return FileError(file, checked.error());
  // The mapping stays valid after the descriptor is closed, so the image does not keep the fd.
  auto image = Map(file, fd.get(), static_cast<std::size_t>(fileSize), readOnly);
  if (!image) return image;
  // Checked again on the mapping, which is what every later access uses.
  if (auto checked = CheckHeader(image.value().Bytes(), fileSize); !checked)
    return FileError(file, checked.error());
  image.value().TakeLayout();
  return image;
}

}  // namespace corvane
