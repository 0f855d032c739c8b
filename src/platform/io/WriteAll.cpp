/*
 * Loops over write, dropping from the front of the view what each call took, until nothing is left
 * or a call fails.
 */
#include "platform/io/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace corvane {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace corvane
