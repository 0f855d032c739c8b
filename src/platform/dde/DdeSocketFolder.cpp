#include "platform/dde/DdeSocketFolder.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr int kListenBacklog = 128;
// A live server's kernel answers a connect at once, even when the server
// itself is stopped; only a full queue makes it wait.
constexpr unsigned kProbeTimeoutMs = 500;

std::string ErrorText(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

}  // namespace

DdeSocketFolder::DdeSocketFolder(std::filesystem::path folder, int fd)
    : folder_(std::move(folder)), fd_(fd) {}

DdeSocketFolder::DdeSocketFolder(DdeSocketFolder&& other) noexcept
    : folder_(std::move(other.folder_)), fd_(std::exchange(other.fd_, -1)), link_(other.link_) {}

DdeSocketFolder& DdeSocketFolder::operator=(DdeSocketFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    folder_ = std::move(other.folder_);
    fd_ = std::exchange(other.fd_, -1);
    link_ = other.link_;
  }
  return *this;
}

DdeSocketFolder::~DdeSocketFolder() {
  if (fd_ >= 0) close(fd_);
}

MachineResult<DdeSocketFolder> DdeSocketFolder::Open(const std::filesystem::path& machineFolder) {
  std::filesystem::path folder = machineFolder / kDdeFolderName;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return MachineError{ErrorText("Cannot make the DDE folder " + folder.string(), errno)};
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return MachineError{ErrorText("Cannot open the DDE folder " + folder.string(), errno)};
  struct stat info = {};
  if (fstat(fd, &info) != 0 || info.st_uid != geteuid()) {
    close(fd);
    return MachineError{"The DDE folder " + folder.string() + " belongs to another user"};
  }
  if ((info.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
    int error = errno;
    close(fd);
    return MachineError{
        ErrorText("Cannot make the DDE folder " + folder.string() + " private", error)};
  }
  return DdeSocketFolder(std::move(folder), fd);
}

std::optional<std::string> DdeSocketFolder::SocketName(std::string_view service) {
  if (service.empty() || service.size() > kMaxServiceName) return std::nullopt;
  if (service == "." || service == "..") return std::nullopt;
  for (char c : service) {
    auto b = static_cast<unsigned char>(c);
    if (c == '/' || b < 0x20 || b == 0x7F) return std::nullopt;
  }
  return UpperAscii(service);
}

std::string DdeSocketFolder::ProcPath(const std::string& name) const {
  return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
}

bool DdeSocketFolder::Served(std::string_view service) const {
  int probe = -1;
  ConnectOutcome outcome = Connect(service, probe, kProbeTimeoutMs);
  if (probe >= 0) close(probe);
  return outcome == ConnectOutcome::Connected;
}

MachineResult<DdeListener> DdeSocketFolder::Listen(std::string_view service) const {
  std::optional<std::string> name = SocketName(service);
  if (!name)
    return MachineError{"No socket can be named after the DDE service " + std::string(service)};
  sockaddr_un address;
  if (!FillAddress(ProcPath(*name), address))
    return MachineError{"The DDE service's name is too long: " + std::string(service)};
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return MachineError{ErrorText("Cannot make a socket", errno)};
  auto bound = [&] {
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  };
  if (!bound()) {
    int error = errno;
    if (error != EADDRINUSE) {
      close(fd);
      return MachineError{ErrorText("Cannot bind the DDE socket " + *name, error)};
    }
    // Somebody's socket is there: a live server answers a connect.
    if (Served(service)) {
      close(fd);
      return MachineError{"The DDE service " + *name + " is served by another program"};
    }
    unlinkat(fd_, name->c_str(), 0);
    if (!bound()) {
      error = errno;
      close(fd);
      return MachineError{ErrorText("Cannot bind the DDE socket " + *name, error)};
    }
  }
  // The folder is ours and 0700, so nobody reaches the socket before this.
  fchmodat(fd_, name->c_str(), 0600, 0);
  struct stat info = {};
  fstatat(fd_, name->c_str(), &info, AT_SYMLINK_NOFOLLOW);
  if (listen(fd, kListenBacklog) != 0) {
    int error = errno;
    close(fd);
    unlinkat(fd_, name->c_str(), 0);
    return MachineError{ErrorText("Cannot listen on the DDE socket " + *name, error)};
  }
  return DdeListener{fd, {*name, info.st_ino}};
}

Result<DdeSocketName, DdeLinkError> DdeSocketFolder::Link(const DdeSocketName& socket,
                                                          std::string_view service) const {
  std::optional<std::string> name = SocketName(service);
  if (!name)
    return DdeLinkError{"No socket can be named after the DDE service " + std::string(service)};
  auto linked = [&] { return link_(fd_, socket.name.c_str(), fd_, name->c_str(), 0) == 0; };
  if (!linked()) {
    int error = errno;
    if (error == EEXIST) {
      // As for a bind: a name nobody answers on was left by a copy that died.
      if (Served(service))
        return DdeLinkError{"The DDE service " + *name + " is served by another program"};
      unlinkat(fd_, name->c_str(), 0);
      error = linked() ? 0 : errno;
    }
    if (error != 0)
      return DdeLinkError{ErrorText("Cannot link the DDE socket " + *name, error),
                          error == EPERM || error == EOPNOTSUPP || error == EXDEV};
  }
  // The name linked from may have been taken over by another copy meanwhile.
  struct stat info = {};
  if (fstatat(fd_, name->c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_ino != socket.inode) {
    unlinkat(fd_, name->c_str(), 0);
    return DdeLinkError{"The DDE socket " + socket.name + " is no longer this program's"};
  }
  return DdeSocketName{*name, info.st_ino};
}

void DdeSocketFolder::Unlink(const DdeSocketName& file) const {
  struct stat info = {};
  if (fstatat(fd_, file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  // Another copy may have replaced a socket it took for stale.
  if (info.st_ino != file.inode || !S_ISSOCK(info.st_mode)) return;
  unlinkat(fd_, file.name.c_str(), 0);
}

DdeSocketFolder::ConnectOutcome DdeSocketFolder::Connect(std::string_view service, int& fd,
                                                         unsigned timeoutMs) const {
  fd = -1;
  std::optional<std::string> name = SocketName(service);
  sockaddr_un address;
  if (!name || !FillAddress(ProcPath(*name), address)) return ConnectOutcome::NoServer;
  int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socketFd < 0) return ConnectOutcome::Failed;
  timeval wait = {static_cast<time_t>(timeoutMs / 1000),
                  static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
  setsockopt(socketFd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  int result;
  do {
    result = connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    int error = errno;
    close(socketFd);
    if (error == ENOENT || error == ECONNREFUSED) return ConnectOutcome::NoServer;
    return (error == EAGAIN || error == ETIMEDOUT) ? ConnectOutcome::TimedOut
                                                   : ConnectOutcome::Failed;
  }
  wait = {};
  setsockopt(socketFd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  fd = socketFd;
  return ConnectOutcome::Connected;
}

long PeerUid(int fd) {
  ucred credentials = {};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return -1;
  return static_cast<long>(credentials.uid);
}

long PeerPid(int fd) {
  ucred credentials = {};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return 0;
  return static_cast<long>(credentials.pid);
}

bool PeerAllowed(long peerUid, uid_t ownUid) {
  return peerUid >= 0 && static_cast<uid_t>(peerUid) == ownUid;
}

}  // namespace corvane
