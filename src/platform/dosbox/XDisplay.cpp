/*
 * Probes an X server by connecting to it and hands back the open socket, or an empty descriptor on
 * failure. ConnectXDisplay splits the display text into host and number and picks a Unix or a TCP
 * connection; the other two entry points go through it. No X protocol is spoken, so success means
 * only that something accepted the connection.
 */
#include "platform/dosbox/XDisplay.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/UniqueFd.h"

namespace corvane {

namespace {

constexpr std::string_view kSocketFolder = "/tmp/.X11-unix/X";
constexpr int kFirstXPort = 6000;
constexpr int kConnectMilliseconds = 1000;  // a far host does not hold the start up

// A connect that gives up after a while.
bool ConnectWithin(int socket, const sockaddr* address, socklen_t length) {
  // Non-blocking mode lets connect return at once with EINPROGRESS, so that poll can bound the
  // wait. The socket stays non-blocking afterwards.
  const int flags = ::fcntl(socket, F_GETFL);
  if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return false;
  if (::connect(socket, address, length) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd wait{socket, POLLOUT, 0};
  if (::poll(&wait, 1, kConnectMilliseconds) != 1) return false;
  // POLLOUT also comes when the connect has failed; only SO_ERROR tells success from a refusal.
  int problem = 0;
  socklen_t size = sizeof problem;
  return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &problem, &size) == 0 && problem == 0;
}

UniqueFd ConnectLocal(const std::string& path, bool abstract) {
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return {};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof(address.sun_path)) return {};
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // An abstract name is a zero byte and then every byte the length covers, so no end zero may be
  // counted; a path name does count its end zero. For the 17 bytes of /tmp/.X11-unix/X0 both reach
  // 18 bytes into sun_path.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             path.size() + (abstract ? 0 : 1));
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return {};
  return socket;
}

UniqueFd ConnectTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return {};
  UniqueFd connected;
  // The time limit holds for each address tried, not for the whole list.
  for (addrinfo* at = found; at && !connected; at = at->ai_next) {
    UniqueFd socket(::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol));
    if (socket.get() >= 0 && ConnectWithin(socket.get(), at->ai_addr, at->ai_addrlen)) {
      connected = std::move(socket);
    }
  }
  ::freeaddrinfo(found);
  return connected;
}

}  // namespace

UniqueFd ConnectXDisplay(std::string_view display) {
  const auto colon = display.rfind(':');
  if (colon == std::string_view::npos) return {};
  const std::string_view host = display.substr(0, colon);
  std::string_view rest = display.substr(colon + 1);
  rest = rest.substr(0, rest.find('.'));  // the screen does not matter
  int number = -1;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  // What is left must be a number to its last character: "10.0" has been cut to 10 and passes,
  // while "", "1a" and "-1" are refused.
  if (error != std::errc{} || end != rest.data() + rest.size() || number < 0) return {};
  if (host.empty() || host == "unix") {
    const std::string path = std::string(kSocketFolder) + std::to_string(number);
    UniqueFd abstract = ConnectLocal(path, true);
    return abstract ? std::move(abstract) : ConnectLocal(path, false);
  }
  return ConnectTcp(std::string(host), kFirstXPort + number);
}

bool XDisplayReachable(std::string_view display) {
  return static_cast<bool>(ConnectXDisplay(display));
}

UniqueFd ConnectDisplayOfEnvironment() {
  const char* display = std::getenv("DISPLAY");
  return display ? ConnectXDisplay(display) : UniqueFd();
}

}  // namespace corvane
