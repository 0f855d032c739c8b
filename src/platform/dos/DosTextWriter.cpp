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
  HeldFile held;
  if (!dos.HoldPath(dosName, true, held)) return std::nullopt;
  auto writer = CreateHeld(std::move(held));
  if (!writer) dos.setLastError(DosErrorFromErrno(errno));
  return writer;
}

// None with errno set when the file cannot be created.
std::optional<DosTextWriter> DosTextWriter::CreateHost(const std::filesystem::path& hostPath) {
  HeldFile held;
  if (int error = HoldHostFile(hostPath, true, held)) {
    errno = error;
    return std::nullopt;
  }
  return CreateHeld(std::move(held));
}

std::optional<DosTextWriter> DosTextWriter::CreateHeld(HeldFile held) {
  DosTextWriter writer;
  if (int error = writer.replacement_.Begin(std::move(held))) {
    errno = error;
    return std::nullopt;
  }
  return writer;
}

bool DosTextWriter::Write(std::string_view text) {
  if (!replacement_.open() || failed_) return false;
  while (!text.empty() && !failed_) {
    std::size_t end = text.find('\n');
    failed_ = replacement_.Write(text.substr(0, end)) != 0;
    if (end == std::string_view::npos) break;
    if (!failed_) failed_ = replacement_.Write(kLineEnd) != 0;
    text.remove_prefix(end + 1);
  }
  return !failed_;
}

bool DosTextWriter::Commit() {
  if (!replacement_.open()) return false;
  if (failed_) {
    replacement_.Abandon();
    return false;
  }
  failed_ = replacement_.Finish() != 0;
  return !failed_;
}

}  // namespace corvane
