#include "platform/dos/AtomicReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/dos/DosFileSystem.h"
#include "platform/dos/HostDirectory.h"
#include "platform/dos/PendingSaves.h"

namespace corvane {
namespace {

constexpr int kNameAttempts = 100;

// A name beginning with "." is hidden in DOS listings.
std::string TemporaryName(const std::filesystem::path& target, int attempt) {
  auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
  return "." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
         std::to_string(tick) + "." + std::to_string(attempt) + ".tmp";
}

void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // not every file system syncs folders; the rename stands either way
  ::close(fd);
}

}  // namespace

int BeginReplacement(std::filesystem::path& target, std::filesystem::path& temporary,
                     std::FILE*& file) {
  temporary.clear();
  file = nullptr;
  struct ::stat info {};
  if (::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(target, error);
    if (!error) target = real;
  }
  bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return EISDIR;
  // The rename would replace a file nobody may write; DOS refuses to open a
  // read-only file for writing, and so does this, by the rule of the
  // read-only attribute.
  if (exists && (DosAttributes(info, {}, ::geteuid(), ::getegid()) & ATTR_READONLY) != 0)
    return EACCES;
  if (exists && !S_ISREG(info.st_mode)) {
    file = std::fopen(target.c_str(), "wb");
    return file ? 0 : errno;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temporary = folder / TemporaryName(target, attempt);
    PendingSaves::Begin(temporary);  // noted before it exists: a kill leaves both
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) PendingSaves::End(temporary);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    int error = errno;
    temporary.clear();
    return error;
  }
  if (exists) ::fchmod(fd, info.st_mode & 07777);  // the new file keeps the old one's permissions
  file = ::fdopen(fd, "wb");
  if (!file) {
    int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    PendingSaves::End(temporary);
    temporary.clear();
    return error;
  }
  return 0;
}

int WriteReplacement(std::FILE* file, std::string_view bytes) {
  if (bytes.empty()) return 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) return 0;
  return errno != 0 ? errno : EIO;
}

int FinishReplacement(const std::filesystem::path& target, std::filesystem::path& temporary,
                      std::FILE*& file) {
  if (!file) return EBADF;
  int error = 0;
  if (std::fflush(file) != 0) error = errno;
  if (error == 0 && !temporary.empty() && ::fsync(::fileno(file)) != 0) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  file = nullptr;
  if (temporary.empty()) return error;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0)
    ::unlink(temporary.c_str());
  else
    SyncFolder(temporary.parent_path());
  PendingSaves::End(temporary);
  temporary.clear();
  return error;
}

void AbandonReplacement(std::filesystem::path& temporary, std::FILE*& file) {
  if (file) std::fclose(file);
  file = nullptr;
  if (!temporary.empty()) {
    ::unlink(temporary.c_str());
    PendingSaves::End(temporary);
  }
  temporary.clear();
}

}  // namespace corvane
