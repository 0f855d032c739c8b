#include "platform/dos/HeldFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {
namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

// The path with every link resolved; empty (errno set) when it cannot be.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, FreeDeleter> real(::realpath(path.c_str(), nullptr));
  return real ? std::string(real.get()) : std::string();
}

// The path `rest` below an already resolved folder with every link
// resolved, as realpath resolves it, without the folder's own components
// looked at again; empty (errno set) when it cannot be.
std::string RealPathBelow(const std::string& realFolder, std::string_view rest) {
  constexpr int kMostLinks = 40;  // as the kernel's own walk allows
  std::string resolved = realFolder;
  // What is still to be walked, the next component last.
  std::vector<std::string> pending;
  auto push = [&](std::string_view text) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= text.size();) {
      std::size_t slash = text.find('/', at);
      if (slash == std::string_view::npos) slash = text.size();
      if (slash > at) parts.emplace_back(text.substr(at, slash - at));
      at = slash + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  push(rest);
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      const std::size_t slash = resolved.rfind('/');
      resolved.resize(slash == 0 ? 1 : slash);
      continue;
    }
    std::string next = resolved;
    if (next.back() != '/') next.push_back('/');
    next.append(part);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(next.c_str(), target, sizeof target);
    if (length < 0) {
      if (errno != EINVAL) return {};
      resolved = std::move(next);  // no link
      continue;
    }
    if (static_cast<std::size_t>(length) == sizeof target) {
      errno = ENAMETOOLONG;
      return {};
    }
    if (++links > kMostLinks) {
      errno = ELOOP;
      return {};
    }
    const std::string_view link(target, static_cast<std::size_t>(length));
    if (link.front() == '/') resolved.assign(1, '/');
    push(link);
  }
  return resolved;
}

// Whether path is folder or lies below it; both are resolved paths.
bool Beneath(std::string_view folder, std::string_view path) {
  if (folder == "/") return true;
  return path.substr(0, folder.size()) == folder &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

int HoldHostFile(const std::filesystem::path& file, bool followLink, HeldFile& held) {
  std::filesystem::path target = file;
  struct ::stat info {};
  if (followLink && ::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::string real = RealPath(file.string());
    if (real.empty()) return errno;
    target = real;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  UniqueFd fd(::open(folder.c_str(), kFolderFlags));
  if (!fd) return errno;
  held.folder = std::move(fd);
  held.path = folder;
  held.name = target.filename().string();
  return held.name.empty() ? EISDIR : 0;
}

int HoldBeneath(const std::string& root, const std::string& path, HeldFile& held) {
  const std::string realRoot = RealPath(root);
  if (realRoot.empty()) return errno;
  // A path below root is resolved from root's resolved form on: root's own
  // components are walked once.
  const bool belowRoot = root.size() < path.size() && path.starts_with(root) &&
                         (root.ends_with('/') || path[root.size()] == '/');
  std::string real = belowRoot ? RealPathBelow(realRoot, std::string_view(path).substr(root.size()))
                               : RealPath(path);
  if (real.empty()) {
    if (errno != ENOENT) return errno;
    // A new entry: its folder must resolve, the name itself is taken as it is.
    const std::filesystem::path asked(path);
    std::string folder = RealPath(asked.parent_path().string());
    if (folder.empty()) return errno;
    real = (std::filesystem::path(folder) / asked.filename()).string();
  }
  if (!Beneath(realRoot, real)) return EXDEV;
  std::string_view rest = std::string_view(real).substr(realRoot.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) return EISDIR;

  UniqueFd folder(::open(realRoot.c_str(), kFolderFlags));
  if (!folder) return errno;
  for (std::size_t slash = rest.find('/'); slash != std::string_view::npos;
       slash = rest.find('/')) {
    const std::string component(rest.substr(0, slash));
    UniqueFd next(::openat(folder.get(), component.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!next) return errno;
    folder = std::move(next);
    rest.remove_prefix(slash + 1);
  }
  held.folder = std::move(folder);
  held.path = std::filesystem::path(real).parent_path();
  held.name = std::string(rest);
  return 0;
}

int MakeHeldFolder(const HeldFile& held) {
  return ::mkdirat(held.folder.get(), held.name.c_str(), 0777) == 0 ? 0 : errno;
}

int OpenRegularForReading(const HeldFile& held, struct ::stat* info) {
  // Without waiting: a FIFO opened for reading would wait for a writer.
  UniqueFd fd(::openat(held.folder.get(), held.name.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return -errno;
  struct ::stat own {};
  struct ::stat& found = info ? *info : own;
  if (::fstat(fd.get(), &found) != 0) return -errno;
  if (S_ISDIR(found.st_mode)) return -EISDIR;
  if (!S_ISREG(found.st_mode)) return -EACCES;
  return fd.release();
}

int ReadUpTo(int fd, std::size_t most, std::string& bytes) {
  bytes.clear();
  char chunk[4096];
  while (bytes.size() < most) {
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, most - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return 0;
}

}  // namespace corvane
