#include "platform/dos/AtomicReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/dos/DosFileSystem.h"
#include "platform/dos/HostDirectory.h"
#include "platform/dos/PendingSaves.h"
#include "platform/io/WriteAll.h"

namespace corvane {
namespace {

constexpr int kNameAttempts = 100;
// Bytes gathered before they are written, as stdio gathers them.
constexpr std::size_t kWriteBuffer = 4096;

constexpr std::string_view kTemporarySuffix = ".tmp";

// A name beginning with "." is hidden in DOS listings: ".TARGET.PID.TICK.ATTEMPT.tmp".
std::string TemporaryName(const std::string& target, int attempt) {
  auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
  return "." + target + "." + std::to_string(::getpid()) + "." + std::to_string(tick) + "." +
         std::to_string(attempt) + std::string(kTemporarySuffix);
}

// Takes the decimal number at the front of text, and the "." behind it
// unless it is the last part of text.
bool TakeNumber(std::string_view& text, long& number, bool last) {
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (problem != std::errc{} || end == text.data() || number < 0) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (last) return text.empty();
  if (text.empty() || text.front() != '.') return false;
  text.remove_prefix(1);
  return true;
}

void SyncFolder(int folder) {
  int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // not every file system syncs folders; the rename stands either way
  ::close(fd);
}

}  // namespace

Replacement::Replacement(Replacement&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::exchange(other.file_, -1)),
      buffered_(std::exchange(other.buffered_, {})),
      noted_(other.noted_) {}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this != &other) {
    Abandon();
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    file_ = std::exchange(other.file_, -1);
    buffered_ = std::exchange(other.buffered_, {});
    noted_ = other.noted_;
  }
  return *this;
}

Replacement::~Replacement() {
  Abandon();
}

std::optional<long> Replacement::TemporaryOf(std::string_view name, std::string_view target) {
  if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_prefix(1);
  name.remove_suffix(kTemporarySuffix.size());
  if (!name.starts_with(target) || name.size() == target.size() || name[target.size()] != '.')
    return std::nullopt;
  name.remove_prefix(target.size() + 1);
  long pid = 0;
  long tick = 0;
  long attempt = 0;
  if (!TakeNumber(name, pid, false) || !TakeNumber(name, tick, false) ||
      !TakeNumber(name, attempt, true))
    return std::nullopt;
  return pid;
}

int Replacement::Begin(HeldFile target, Finding finding, Access access) {
  Abandon();
  target_ = std::move(target);
  noted_ = finding == Finding::Noted;
  const int folder = target_.folder.get();
  struct ::stat info {};
  bool exists = ::fstatat(folder, target_.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists && S_ISDIR(info.st_mode)) return EISDIR;
  // A link here was put in after the check (the check resolves links), or is
  // one the caller does not follow; a FIFO or a device would be written in
  // place, or wait for a reader.
  if (exists && S_ISLNK(info.st_mode)) return ELOOP;
  if (exists && !S_ISREG(info.st_mode)) return EACCES;
  // The rename would replace a file nobody may write; DOS refuses to open a
  // read-only file for writing, and so does this, by the rule of the
  // read-only attribute.
  if (exists && (DosAttributes(info, {}, ::geteuid(), ::getegid()) & ATTR_READONLY) != 0)
    return EACCES;
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temporary_ = TemporaryName(target_.name, attempt);
    if (noted_) PendingSaves::Begin(temporaryPath());  // before it exists: a kill leaves both
    fd = ::openat(folder, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  access == Access::Private ? 0600 : 0666);
    if (fd < 0) EndNote();
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    int error = errno;
    temporary_.clear();
    return error;
  }
  if (access == Access::Private) {
    ::fchmod(fd, 0600);  // a mode the umask or an older file left wider goes
  } else if (exists) {
    ::fchmod(fd, info.st_mode & 07777);  // the new file keeps the old one's permissions
  }
  file_ = fd;
  buffered_.clear();
  return 0;
}

int Replacement::Flush() {
  if (!WriteAll(file_, buffered_)) return errno;
  buffered_.clear();
  return 0;
}

int Replacement::Write(std::string_view bytes) {
  if (file_ < 0) return EBADF;
  buffered_.append(bytes);
  return buffered_.size() >= kWriteBuffer ? Flush() : 0;
}

int Replacement::Finish() {
  if (file_ < 0) return EBADF;
  const int folder = target_.folder.get();
  int error = Flush();
  if (error == 0 && ::fsync(file_) != 0) error = errno;
  if (::close(file_) != 0 && error == 0) error = errno;
  file_ = -1;
  buffered_.clear();
  if (error == 0 && ::renameat(folder, temporary_.c_str(), folder, target_.name.c_str()) != 0)
    error = errno;
  if (error != 0)
    ::unlinkat(folder, temporary_.c_str(), 0);
  else
    SyncFolder(folder);
  EndNote();
  temporary_.clear();
  return error;
}

void Replacement::EndNote() const {
  if (noted_) PendingSaves::End(temporaryPath());
}

std::filesystem::path Replacement::temporaryPath() const {
  return temporary_.empty() ? std::filesystem::path() : target_.path / temporary_;
}

void Replacement::Abandon() {
  if (file_ >= 0) ::close(file_);
  file_ = -1;
  buffered_.clear();
  if (!temporary_.empty()) {
    ::unlinkat(target_.folder.get(), temporary_.c_str(), 0);
    EndNote();
  }
  temporary_.clear();
}

}  // namespace corvane
