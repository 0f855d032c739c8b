#include <unistd.h>

#include <cerrno>

#include "platform/dos/DosErrors.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/TextFile.h"

namespace corvane {
namespace {

constexpr int kEndOfFileMark = 0x1A;

}  // namespace

std::optional<DosTextReader> DosTextReader::Open(DosFileSystem& dos, std::string_view dosName) {
  HeldFile held;
  if (!dos.HoldPath(dosName, false, held)) return std::nullopt;
  auto reader = OpenHeld(held);
  if (!reader) dos.setLastError(DosErrorFromErrno(errno));
  return reader;
}

// None with errno set when the file cannot be opened.
std::optional<DosTextReader> DosTextReader::OpenHost(const std::filesystem::path& hostPath) {
  HeldFile held;
  if (int error = HoldHostFile(hostPath, true, held)) {
    errno = error;
    return std::nullopt;
  }
  return OpenHeld(held);
}

// A folder is refused (EISDIR), as DOS refuses to open one; a FIFO or a
// device too (EACCES), rather than waiting on it.
std::optional<DosTextReader> DosTextReader::OpenHeld(const HeldFile& held) {
  int fd = OpenRegularForReading(held);
  if (fd < 0) {
    errno = -fd;
    return std::nullopt;
  }
  DosTextReader reader;
  reader.file_ = UniqueFd(fd);
  return reader;
}

int DosTextReader::NextByte() {
  if (next_ == filled_) {
    if (drained_) return -1;
    ssize_t got = -1;
    do {
      got = ::read(file_.get(), buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      drained_ = true;
      failed_ = got < 0;
      next_ = filled_ = 0;
      return -1;
    }
    next_ = 0;
    filled_ = static_cast<std::size_t>(got);
  }
  return static_cast<unsigned char>(buffer_[next_++]);
}

bool DosTextReader::ReadLine(std::string& line, std::size_t maxChars) {
  line.clear();
  if (ended_ || !file_ || maxChars == 0) return false;
  while (line.size() < maxChars) {
    int c = NextByte();
    if (c < 0 || c == kEndOfFileMark) {
      ended_ = true;
      break;
    }
    if (c == '\r') {
      // CR LF is one line end; a CR of its own is a byte of the line.
      int next = NextByte();
      if (next == '\n') {
        line.push_back('\n');
        return true;
      }
      if (next >= 0) --next_;  // read again as the next byte
    }
    line.push_back(static_cast<char>(c));
    if (c == '\n') return true;
  }
  return !line.empty();
}

}  // namespace corvane
