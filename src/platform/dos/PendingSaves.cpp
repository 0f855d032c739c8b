#include "platform/dos/PendingSaves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/HostProcess.h"

namespace corvane {
namespace {

std::mutex mutex;
std::optional<std::filesystem::path> pendingFolder;  // of the machine in use

std::optional<std::filesystem::path> NoteOf(const std::filesystem::path& temporary) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!pendingFolder) return std::nullopt;
  return *pendingFolder / temporary.filename();
}

// The process id in a temporary file's name: ".NAME.PID.TICK.ATTEMPT.tmp".
std::optional<long> ProcessOf(const std::string& name) {
  std::vector<std::size_t> dots;
  for (std::size_t at = name.rfind('.'); at != std::string::npos && at > 0 && dots.size() < 4;
       at = name.rfind('.', at - 1)) {
    dots.push_back(at);
  }
  if (dots.size() < 4 || name.substr(dots[0]) != ".tmp") return std::nullopt;
  long pid = 0;
  const char* first = name.data() + dots[3] + 1;
  const char* last = name.data() + dots[2];
  const auto [end, error] = std::from_chars(first, last, pid);
  if (error != std::errc{} || end != last || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

void PendingSaves::Use(std::optional<std::filesystem::path> machineFolder) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!machineFolder) {
    pendingFolder.reset();
    return;
  }
  pendingFolder = *machineFolder / kPendingSavesFolder;
  ::mkdir(pendingFolder->c_str(), 0700);
}

void PendingSaves::Begin(const std::filesystem::path& temporary) {
  const auto note = NoteOf(temporary);
  if (!note) return;
  const int fd = ::open(note->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;  // a save is never refused for its note
  const std::string text = std::filesystem::absolute(temporary).string();
  ssize_t written = ::write(fd, text.data(), text.size());
  (void)written;
  ::close(fd);
}

void PendingSaves::End(const std::filesystem::path& temporary) {
  if (const auto note = NoteOf(temporary)) ::unlink(note->c_str());
}

std::size_t PendingSaves::CleanUp(const std::filesystem::path& machineFolder) {
  std::size_t removed = 0;
  std::error_code error;
  const auto folder = machineFolder / kPendingSavesFolder;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const auto pid = ProcessOf(name);
    if (pid && !HostProcessGone(*pid)) continue;  // still saving
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::filesystem::path temporary(text);
    // A note names only its own file: one of that very name.
    if (pid && temporary.is_absolute() && temporary.filename() == name &&
        ::unlink(temporary.c_str()) == 0) {
      ++removed;
    }
    std::filesystem::remove(entry.path(), error);
  }
  return removed;
}

}  // namespace corvane
