#include <cerrno>
#include <utility>

#include "platform/dos/AtomicReplace.h"
#include "platform/dos/DosErrors.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/TextFile.h"

namespace corvane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::optional<DosTextWriter> DosTextWriter::Create(DosFileSystem& dos, std::string_view dosName) {
  auto host = dos.HostPath(dosName, true);
  if (!host) return std::nullopt;
  auto writer = CreateHost(*host);
  if (!writer) dos.setLastError(DosErrorFromErrno(errno));
  return writer;
}

// None with errno set when the file cannot be created.
std::optional<DosTextWriter> DosTextWriter::CreateHost(const std::filesystem::path& hostPath) {
  DosTextWriter writer;
  writer.target_ = hostPath;
  if (int error = BeginReplacement(writer.target_, writer.temporary_, writer.file_)) {
    errno = error;
    return std::nullopt;
  }
  return writer;
}

DosTextWriter::DosTextWriter(DosTextWriter&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::exchange(other.file_, nullptr)),
      failed_(other.failed_) {}

DosTextWriter& DosTextWriter::operator=(DosTextWriter&& other) noexcept {
  if (this != &other) {
    AbandonReplacement(temporary_, file_);
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    file_ = std::exchange(other.file_, nullptr);
    failed_ = other.failed_;
  }
  return *this;
}

DosTextWriter::~DosTextWriter() {
  AbandonReplacement(temporary_, file_);
}

bool DosTextWriter::Write(std::string_view text) {
  if (!file_ || failed_) return false;
  while (!text.empty() && !failed_) {
    std::size_t end = text.find('\n');
    failed_ = WriteReplacement(file_, text.substr(0, end)) != 0;
    if (end == std::string_view::npos) break;
    if (!failed_) failed_ = WriteReplacement(file_, kLineEnd) != 0;
    text.remove_prefix(end + 1);
  }
  return !failed_;
}

bool DosTextWriter::Commit() {
  if (!file_) return false;
  if (failed_) {
    AbandonReplacement(temporary_, file_);
    return false;
  }
  failed_ = FinishReplacement(target_, temporary_, file_) != 0;
  return !failed_;
}

}  // namespace corvane
