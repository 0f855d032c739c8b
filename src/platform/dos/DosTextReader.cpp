#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/DosErrors.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/TextFile.h"

namespace corvane {
namespace {

constexpr int kEndOfFileMark = 0x1A;

}  // namespace

std::optional<DosTextReader> DosTextReader::Open(DosFileSystem& dos, std::string_view dosName) {
  auto host = dos.HostPath(dosName);
  if (!host) return std::nullopt;
  auto reader = OpenHost(*host);
  if (!reader) dos.setLastError(DosErrorFromErrno(errno));
  return reader;
}

// None with errno set when the file cannot be opened; a folder is refused
// (EISDIR), as DOS refuses to open one.
std::optional<DosTextReader> DosTextReader::OpenHost(const std::filesystem::path& hostPath) {
  DosTextReader reader;
  reader.file_.reset(std::fopen(hostPath.c_str(), "rb"));
  if (!reader.file_) return std::nullopt;
  struct ::stat info {};
  int error = 0;
  if (::fstat(::fileno(reader.file_.get()), &info) != 0)
    error = errno;
  else if (S_ISDIR(info.st_mode))
    error = EISDIR;
  if (error == 0) return reader;
  reader.file_.reset();
  errno = error;
  return std::nullopt;
}

bool DosTextReader::ReadLine(std::string& line, std::size_t maxChars) {
  line.clear();
  if (ended_ || !file_ || maxChars == 0) return false;
  std::FILE* file = file_.get();
  while (line.size() < maxChars) {
    int c = std::getc(file);
    if (c == EOF || c == kEndOfFileMark) {
      ended_ = true;
      break;
    }
    if (c == '\r') {
      // CR LF is one line end; a CR of its own is a byte of the line.
      int next = std::getc(file);
      if (next == '\n') {
        line.push_back('\n');
        return true;
      }
      if (next != EOF) std::ungetc(next, file);
    }
    line.push_back(static_cast<char>(c));
    if (c == '\n') return true;
  }
  return !line.empty();
}

}  // namespace corvane
