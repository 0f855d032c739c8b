#pragma once
// Replacing a file as a whole: the new bytes go into a temporary file in the
// target's held folder (HeldFolder.h), which is synced and renamed over the
// target only when every write succeeded, so readers see the old file or the
// new one, never a part. Everything is done relative to the held folder and
// nothing there is followed if it is a link. A target that is a folder, no
// regular file (a FIFO, a device), or shows as read-only (DosAttributes) is
// refused, as DOS refuses to write a read-only file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/HeldFolder.h"

namespace corvane {

class Replacement {
 public:
  Replacement() = default;
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&& other) noexcept;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();  // without Finish: the temporary file goes, the target stays

  // How a temporary file that a killed process left behind is found: by its
  // note among the machine's pending saves (PendingSaves.h), or by its name,
  // in a folder whose owner looks for them itself (TemporaryOf).
  enum class Finding { Noted, ByName };

  // Opens the temporary file beside target. 0, or the host errno (nothing is
  // left behind then). The new file keeps the permissions of the one it
  // replaces (a new one has the umask's), unless Access::Private makes it 0600
  // whatever the old one had.
  enum class Access { AsBefore, Private };
  int Begin(HeldFile target, Finding finding = Finding::Noted, Access access = Access::AsBefore);
  // Writes bytes as they are. 0, or the host errno.
  int Write(std::string_view bytes);
  // Flushes, syncs, closes and renames the temporary file over the target.
  // 0, or the host errno; the temporary file is then removed and the target
  // is as it was.
  int Finish();
  // Closes and removes the temporary file; the target stays as it was.
  void Abandon();

  bool open() const { return file_ >= 0; }
  // The process that made name, when name is one of the temporary files
  // made for a target of that name.
  static std::optional<long> TemporaryOf(std::string_view name, std::string_view target);
  // The temporary file's host path while there is one (PendingSaves.h).
  std::filesystem::path temporaryPath() const;

 private:
  void EndNote() const;
  // Writes what is buffered. 0, or the host errno.
  int Flush();

  HeldFile target_;
  std::string temporary_;
  // The temporary file, written through a buffer of its own: stdio's would
  // ask the descriptor for its flags and its stat first.
  int file_ = -1;
  std::string buffered_;
  bool noted_ = true;
};

}  // namespace corvane
