#pragma once
// The saves in progress of a process, recorded in the machine folder. A save
// writes a temporary file beside its target (AtomicReplace.h); a process
// killed in the middle leaves it behind, and it may lie in any folder of any
// drive, a host folder of thousands of files among them. So the name of each
// temporary file is noted in the machine folder's "pending" folder before
// the file is made, and the note goes when the file has been renamed or
// removed. The next start (or a reboot) of the machine removes the files of
// the notes whose process is gone, and the notes, without searching a drive.
//
// The folder is there only while a run has the machine: made when the run
// starts noting (Use), removed when it stops. A start that finds it was
// preceded by a run that died, which may have left notes, and a journal
// write cut short beside them; a start that finds none has nothing to clean
// and lists no folder.

#include <cstddef>
#include <filesystem>
#include <optional>

namespace corvane {

constexpr std::string_view kPendingSavesFolder = "pending";

class PendingSaves {
 public:
  // The machine folder whose saves this process notes from now on (its
  // pending folder made), none to stop (the folder removed unless notes are
  // left in it). Held by the run while it has a machine (Scope).
  static void Use(std::optional<std::filesystem::path> machineFolder);

  // Whether a run that died may have left something half saved: the pending
  // folder is there. An empty one is removed on the way.
  static bool LeftByARun(const std::filesystem::path& machineFolder);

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
