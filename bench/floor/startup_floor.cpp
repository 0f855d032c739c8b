// The floor of a start-up with one command and a quit: what any program that
// keeps the machine safe must do, and nothing else. It starts as a process
// with a Qt Core application object (as corvane's message loop needs), maps
// the machine's memory image shared, takes the machine's lock, writes a
// journal of the same size durably (write, fsync, rename, fsync of the
// folder), stores into the image (one byte, as it was, at each offset
// given: the pages a run writes; without offsets, one page), syncs the
// image (msync) and removes the journal. Its journal has a name of its own,
// so a corvane started later never takes it for its own.
//
// startup_floor MACHINE-FOLDER [OFFSET...]

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kJournalBytes = 1060;
constexpr std::size_t kOnePage = 0x1000;

bool WriteJournal(const std::string& folder) {
  const std::string temporary = folder + "/.startup-floor.journal.tmp";
  const std::string journal = folder + "/startup-floor.journal";
  const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file < 0) return false;
  const std::string bytes(kJournalBytes, 'J');
  const bool written =
      ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
      ::fsync(file) == 0;
  ::close(file);
  if (!written || ::rename(temporary.c_str(), journal.c_str()) != 0) return false;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (dir < 0) return false;
  const bool synced = ::fsync(dir) == 0;
  ::close(dir);
  return synced;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  std::vector<std::size_t> offsets;
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    offsets.push_back(std::strtoul(argv[i], &end, 0));
    if (end == argv[i] || *end != '\0') return 2;
  }
  if (offsets.empty()) offsets.push_back(kOnePage);
  const int image = ::open((folder + "/memory.img").c_str(), O_RDWR | O_CLOEXEC);
  struct ::stat info {};
  if (image < 0 || ::fstat(image, &info) != 0) return 1;
  const auto size = static_cast<std::size_t>(info.st_size);
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, image, 0);
  if (memory == MAP_FAILED) return 1;
  const int lock = ::open((folder + "/corvane.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) return 1;
  if (!WriteJournal(folder)) return 1;
  // The store: a byte written as it was, so that its page is dirty.
  for (std::size_t offset : offsets) {
    if (offset >= size) return 2;
    volatile auto* byte = static_cast<unsigned char*>(memory) + offset;
    *byte = *byte;
  }
  if (::msync(memory, size, MS_SYNC) != 0) return 1;
  ::unlink((folder + "/startup-floor.journal").c_str());
  ::munmap(memory, size);
  ::close(lock);
  ::close(image);
  return 0;
}
