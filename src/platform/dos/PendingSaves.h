#pragma once
// The saves in progress of a process, recorded in the machine folder. A save
// writes a temporary file beside its target (AtomicReplace.h); a process
// killed in the middle leaves it behind, and it may lie in any folder of any
// drive, a host folder of thousands of files among them. So the name of each
// temporary file is noted in the machine folder's "pending" folder before
// the file is made, and the note goes when the file has been renamed or
// removed. The next start (or a reboot) of the machine removes the files of
// the notes whose process is gone, and the notes, without searching a drive.

#include <cstddef>
#include <filesystem>
#include <optional>

namespace corvane {

constexpr std::string_view kPendingSavesFolder = "pending";

class PendingSaves {
 public:
  // The machine folder whose saves this process notes from now on, none to
  // stop. Held by the run while it has a machine (Scope).
  static void Use(std::optional<std::filesystem::path> machineFolder);

  // A temporary file is about to be made / is gone (renamed or removed).
  static void Begin(const std::filesystem::path& temporary);
  static void End(const std::filesystem::path& temporary);

  // Removes the temporary files of the saves whose process is gone, with
  // their notes; the count of files removed.
  static std::size_t CleanUp(const std::filesystem::path& machineFolder);

  // Use for as long as it lives.
  class Scope {
   public:
    explicit Scope(const std::filesystem::path& machineFolder) { Use(machineFolder); }
    ~Scope() { Use(std::nullopt); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };
};

}  // namespace corvane
