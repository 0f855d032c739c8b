#pragma once
// The machine's folder of DDE sockets: dde/ in the machine folder, mode
// 0700, one Unix domain socket per registered service, named by the
// service upper-cased, mode 0600. The folder is held open and the sockets
// are reached through /proc/self/fd/N/NAME, so that a machine folder deep
// in the tree never meets the 107-byte limit of a socket's path.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/folder/MachineResult.h"

namespace corvane {

constexpr std::string_view kDdeFolderName = "dde";
// The longest service name that makes a socket.
constexpr std::size_t kMaxServiceName = 64;

// A socket bound to a service's name, listening.
struct DdeListener {
  int fd = -1;
  std::string name;  // the socket's file name
  ino_t inode = 0;   // the socket file's, to unlink only our own
};

class DdeSocketFolder {
 public:
  // Makes the folder if needed; refuses one of another user, and takes
  // away what others may do in our own.
  static MachineResult<DdeSocketFolder> Open(const std::filesystem::path& machineFolder);

  DdeSocketFolder(DdeSocketFolder&& other) noexcept;
  DdeSocketFolder& operator=(DdeSocketFolder&& other) noexcept;
  DdeSocketFolder(const DdeSocketFolder&) = delete;
  DdeSocketFolder& operator=(const DdeSocketFolder&) = delete;
  ~DdeSocketFolder();

  // The socket's file name of a service: upper-cased; none for a name that
  // is empty, too long, or holds a slash, a zero byte or a control byte.
  static std::optional<std::string> SocketName(std::string_view service);

  // Binds and listens (non-blocking). A socket of the name that nobody
  // listens on was left by a copy that died: it is replaced. One that a live
  // program listens on is not.
  MachineResult<DdeListener> Listen(std::string_view service) const;
  // Removes the listener's socket file if it is still the one it bound.
  void Unlink(const DdeListener& listener) const;

  enum class ConnectOutcome { Connected, NoServer, TimedOut, Failed };
  // A blocking connect to the service's socket, waiting at most timeoutMs
  // for a server whose queue of connections is full; fd is set when
  // Connected.
  ConnectOutcome Connect(std::string_view service, int& fd, unsigned timeoutMs) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  DdeSocketFolder(std::filesystem::path folder, int fd);
  std::string ProcPath(const std::string& name) const;

  std::filesystem::path folder_;
  int fd_ = -1;
};

// The user id of the peer of a connected Unix socket; -1 when unknown.
long PeerUid(int fd);
// The process id of the peer of a connected Unix socket, as it was at the
// connect; 0 when unknown.
long PeerPid(int fd);
// Whether a peer may be served: only a peer of our own user id is.
bool PeerAllowed(long peerUid, uid_t ownUid);

}  // namespace corvane
