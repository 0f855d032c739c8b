#pragma once
// A machine's memory image: one file, mapped shared, so that every process
// on the machine sees the others' writes at once, as DOS sessions and
// Windows tasks do on a real PC. The layout is described in MachineHeader.h.
// An image is validated when it is opened: a damaged or foreign file is
// refused with a message that names the file and what is wrong.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/machine/folder/MachineResult.h"
#include "platform/machine/guest/SelectorTable.h"
#include "platform/machine/image/MachineHeader.h"

namespace corvane {

struct MachineImageSizes {
  uint32_t linearSize = 0x200000;  // the first megabyte and the global heap area
  uint32_t heapBase = 0x110000;    // above the high memory area
  uint32_t descriptors = kMaxDescriptors;
};

enum class MachineAccess {
  ReadWrite,  // mapped shared: every write reaches the file and the other processes
  ReadOnly,   // the file opened for reading only and mapped privately: what
              // this process writes (a selector of its own) stays its own
};

class MachineImage {
 public:
  // A new, zero-filled image file with its space reserved on the disk (no
  // sparse file: a full disk fails here, not at the first write of a page),
  // readable and writable by its owner only; refuses a file that exists.
  static MachineResult<MachineImage> Create(const std::filesystem::path& file,
                                            const MachineImageSizes& sizes = {});
  // An image in shared anonymous memory, for tests (also shared across fork).
  static MachineResult<MachineImage> CreateInMemory(const MachineImageSizes& sizes = {});
  static MachineResult<MachineImage> Open(const std::filesystem::path& file,
                                          MachineAccess access = MachineAccess::ReadWrite);

  // Done, or what is wrong with a header for a file of fileSize bytes.
  static Result<Done> CheckHeader(std::span<const uint8_t> header, uint64_t fileSize);

  MachineImage(MachineImage&& other) noexcept;
  MachineImage& operator=(MachineImage&& other) noexcept;
  MachineImage(const MachineImage&) = delete;
  MachineImage& operator=(const MachineImage&) = delete;
  ~MachineImage();

  // The file, empty for an image in memory.
  const std::filesystem::path& file() const { return file_; }
  std::span<uint8_t> Bytes() const { return {data_, size_}; }
  MachineHeader Header() const;
  std::span<uint8_t> Linear() const;
  SelectorTable Selectors() const;
  bool readOnly() const { return readOnly_; }
  // Writes the mapping back to the file.
  bool Flush() const;

 private:
  MachineImage(std::filesystem::path file, uint8_t* data, std::size_t size);
  static MachineResult<MachineImage> Map(std::filesystem::path file, int fd, std::size_t size,
                                         bool readOnly = false);
  static void Unmap(uint8_t* data, std::size_t size);
  static void Lay(std::span<uint8_t> bytes, const MachineImageSizes& sizes);
  static uint64_t FileSizeFor(const MachineImageSizes& sizes);

  // The layout as validated when the image was opened or made: a header
  // changed later by another process cannot move the areas.
  struct Layout {
    uint32_t tableOffset = 0;
    uint32_t tableEntries = 0;
    uint32_t linearOffset = 0;
    uint32_t linearSize = 0;
  };
  void TakeLayout();

  std::filesystem::path file_;
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool readOnly_ = false;
  Layout layout_;
};

}  // namespace corvane
