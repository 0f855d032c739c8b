#pragma once
// The machine's folder of DDE sockets: dde/ in the machine folder, mode
// 0700, one name per registered service, the service upper-cased, of a Unix
// domain socket of mode 0600. A server process binds one socket, under its
// first service's name, and gives each further service a hard link to it:
// a link makes no new inode, and a peer that connects by either name
// reaches the same listener. The folder is held open and the sockets are
// reached through /proc/self/fd/N/NAME, so that a machine folder deep in
// the tree never meets the 107-byte limit of a socket's path.

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/folder/MachineResult.h"

namespace corvane {

constexpr std::string_view kDdeFolderName = "dde";
// The longest service name that makes a socket.
constexpr std::size_t kMaxServiceName = 64;

// A name of one of our sockets in the folder.
struct DdeSocketName {
  std::string name;
  ino_t inode = 0;  // the socket file's, to unlink only our own
};

// A socket bound to a service's name, listening.
struct DdeListener {
  int fd = -1;
  DdeSocketName file;
};

// Why a name could not be linked; noLinks when the file system makes no
// hard links, so that the service needs a socket of its own.
struct DdeLinkError {
  std::string message;
  bool noLinks = false;
};

// Makes a hard link, as linkat(2) does; tests give one that fails as a file
// system without links does.
using DdeLinkFunction = int (*)(int, const char*, int, const char*, int);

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
  // Gives the service a name that is a hard link to the socket of one of
  // our names, with the same care for a socket of the name found there.
  Result<DdeSocketName, DdeLinkError> Link(const DdeSocketName& socket,
                                           std::string_view service) const;
  // Removes the name if it is still one of the socket it was made for.
  void Unlink(const DdeSocketName& file) const;
  void SetLinkFunction(DdeLinkFunction link) { link_ = link; }

  enum class ConnectOutcome { Connected, NoServer, TimedOut, Failed };
  // A blocking connect to the service's socket, waiting at most timeoutMs
  // for a server whose queue of connections is full; fd is set when
  // Connected.
  ConnectOutcome Connect(std::string_view service, int& fd, unsigned timeoutMs) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  DdeSocketFolder(std::filesystem::path folder, int fd);
  std::string ProcPath(const std::string& name) const;
  // Whether a live program answers on the service's socket.
  bool Served(std::string_view service) const;

  std::filesystem::path folder_;
  int fd_ = -1;
  DdeLinkFunction link_ = linkat;
};

// The user id of the peer of a connected Unix socket; -1 when unknown.
long PeerUid(int fd);
// The process id of the peer of a connected Unix socket, as it was at the
// connect; 0 when unknown.
long PeerPid(int fd);
// Whether a peer may be served: only a peer of our own user id is.
bool PeerAllowed(long peerUid, uid_t ownUid);

}  // namespace corvane
