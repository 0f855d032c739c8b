#pragma once
// The recovery journal on disk: two slots in the machine folder, each a
// whole file replaced atomically and synced, each copy with its own checksum
// and sequence number (JournalFormat.h). As a careful database keeps two
// headers, a write goes to the older slot only, so that whatever cuts it
// short the other still holds the last good copy. Reading takes the newer
// of the good copies.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "env/JournalFormat.h"
#include "platform/dos/HeldFolder.h"
#include "platform/machine/folder/MachineResult.h"

namespace corvane {

class JournalStore {
 public:
  explicit JournalStore(const std::filesystem::path& machineFolder);

  // The first copy (the file journals of the first build were written to)
  // and the second.
  const std::filesystem::path& file() const { return files_[0]; }
  const std::filesystem::path& copyFile() const { return files_[1]; }

  // Writes the record into the older slot (a damaged one, else an empty
  // one, else the one with the lower sequence number), with a sequence
  // number above any copy still there: one file's write and sync, while the
  // other slot keeps what it had. The other is replaced too unless it is
  // empty or holds this very record (what another run left there, a
  // damaged file). The error says which file and what went wrong.
  MachineResult<MachineDone> Write(const JournalRecord& record) const;
  // The newer good copy; none when no copy is there. When copies are there
  // but none is good, the error says what is wrong with each.
  MachineResult<std::optional<JournalCopy>> Read() const;
  // Removes both slots' copies; true when they are gone (or were never there).
  bool Remove() const;
  // Removes what a killed run left of a write: the temporary files of both
  // slots whose process is gone (a write's temporary file is found by its
  // name, not noted among the pending saves). The count removed.
  std::size_t RemoveTemporaries() const;
  // Moves the copies that are there out of the way, kept for a look: each
  // gets kSetAsideSuffix. The names they have now.
  std::vector<std::filesystem::path> SetAside() const;

  static constexpr std::string_view kSetAsideSuffix = ".set-aside";

 private:
  // One copy, of the entry held (holdError: why its folder could not be
  // held); none when the file is not there.
  static MachineResult<std::optional<JournalCopy>> ReadCopy(const HeldFile& held, int holdError);
  // Both copies into found, the folder held once for both.
  void ReadCopies(MachineResult<std::optional<JournalCopy>> (&found)[2]) const;

  std::filesystem::path files_[2];
  // Each slot found empty by the last read or emptied by the last removal,
  // and not written since: a write of two empty slots need not look again,
  // a removal skips an empty one. A store is one run's, and the run's
  // instance lock keeps every other run's writes out meanwhile.
  mutable bool slotEmpty_[2] = {false, false};
};

}  // namespace corvane
