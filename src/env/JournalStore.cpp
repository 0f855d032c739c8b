#include "env/JournalStore.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "platform/HostProcess.h"
#include "platform/UniqueFd.h"
#include "platform/dos/AtomicReplace.h"
#include "platform/machine/folder/MachineFolder.h"

namespace corvane {
namespace {

// A journal file is never written through a link: one in its place is
// refused (ELOOP), and what it leads to stays as it is.
int WriteWhole(const std::filesystem::path& file, const std::string& bytes) {
  HeldFile target;
  Replacement replacement;
  int error = HoldHostFile(file, false, target);
  // The machine's start looks for what a killed write left (RemoveTemporaries):
  // no note of its own to make and remove at each write. The journal holds
  // the machine's environment: 0600 like the image and the locks, not only
  // while the folder stays 0700.
  if (error == 0)
    error = replacement.Begin(std::move(target), Replacement::Finding::ByName,
                              Replacement::Access::Private);
  if (error == 0) error = replacement.Write(bytes);
  if (error == 0) error = replacement.Finish();
  return error;
}

}  // namespace

JournalStore::JournalStore(const std::filesystem::path& machineFolder)
    : files_{machineFolder / kRecoveryJournalName, machineFolder / kRecoveryJournalCopyName} {}

MachineResult<std::optional<JournalCopy>> JournalStore::ReadCopy(const HeldFile& held,
                                                                 int holdError) {
  // Without following a link, and never waiting on a FIFO.
  int fd = -holdError;
  if (fd == 0) fd = OpenRegularForReading(held);
  if (fd < 0) {
    if (-fd == ENOENT) return std::optional<JournalCopy>();
    return MachineError{std::string("it cannot be opened (") + std::strerror(-fd) + ")"};
  }
  const UniqueFd file(fd);
  // One byte more than the largest journal tells a file that is too long.
  std::string bytes;
  if (int error = ReadUpTo(file.get(), JournalFormat::kMaxFileSize + 1, bytes))
    return MachineError{std::string("it cannot be read (") + std::strerror(error) + ")"};
  if (bytes.size() > JournalFormat::kMaxFileSize)
    return MachineError{std::string("it is too long")};
  MachineResult<JournalCopy> copy = JournalFormat::Decode(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!copy) return MachineError{copy.error()};
  return std::optional<JournalCopy>(std::move(copy).value());
}

MachineResult<MachineDone> JournalStore::Write(const JournalRecord& record) const {
  using Found = MachineResult<std::optional<JournalCopy>>;
  Found found[2] = {Found(std::optional<JournalCopy>()), Found(std::optional<JournalCopy>())};
  if (!slotEmpty_[0] || !slotEmpty_[1]) ReadCopies(found);
  auto good = [&](int slot) -> const JournalCopy* {
    return found[slot] && found[slot].value() ? &*found[slot].value() : nullptr;
  };
  uint64_t sequence = 1;
  for (int slot = 0; slot < 2; ++slot)
    if (const JournalCopy* copy = good(slot)) sequence = std::max(sequence, copy->sequence + 1);
  // The older slot: a damaged one, else an empty one, else the one with the
  // lower sequence; of two alike the first. The other keeps the way back
  // should this write be cut short.
  auto age = [&](int slot) -> uint64_t {
    if (!found[slot]) return 0;
    if (!found[slot].value()) return 1;
    return 2 + found[slot].value()->sequence;
  };
  const int older = age(1) < age(0) ? 1 : 0;
  auto write = [&](int slot) -> MachineResult<MachineDone> {
    const auto& file = files_[slot];
    slotEmpty_[slot] = false;
    if (int error = WriteWhole(
            file, JournalFormat::Encode(record, static_cast<uint16_t>(slot + 1), sequence))) {
      return MachineError{file.string() + ": " + std::strerror(error)};
    }
    return MachineDone{};
  };
  if (MachineResult<MachineDone> written = write(older); !written) return written;
  // The other slot is left as it is when it holds nothing or this very
  // record. Anything else there (a copy a run left behind when its removal
  // failed, a damaged file) could be taken for the way back should the copy
  // just written be damaged later: it is replaced too.
  const int other = 1 - older;
  const bool otherEmpty = found[other] && !found[other].value();
  const bool otherSame = good(other) && good(other)->record == record;
  if (!otherEmpty && !otherSame) return write(other);
  return MachineDone{};
}

void JournalStore::ReadCopies(MachineResult<std::optional<JournalCopy>> (&found)[2]) const {
  // Both slots through one hold of their folder.
  HeldFile held;
  const int holdError = HoldHostFile(files_[0], false, held);
  for (int slot = 0; slot < 2; ++slot) {
    held.name = files_[slot].filename().string();
    found[slot] = ReadCopy(held, holdError);
    slotEmpty_[slot] = found[slot] && !found[slot].value();
  }
}

MachineResult<std::optional<JournalCopy>> JournalStore::Read() const {
  using Found = MachineResult<std::optional<JournalCopy>>;
  Found found[2] = {Found(std::optional<JournalCopy>()), Found(std::optional<JournalCopy>())};
  ReadCopies(found);
  std::optional<JournalCopy> newest;
  std::string problems;
  for (int slot = 0; slot < 2; ++slot) {
    auto& copy = found[slot];
    if (!copy) {
      problems +=
          (problems.empty() ? "" : "; ") + files_[slot].filename().string() + ": " + copy.error();
    } else if (copy.value() && (!newest || copy.value()->sequence > newest->sequence)) {
      newest = std::move(copy).value();
    }
  }
  if (!newest && !problems.empty()) return MachineError{problems};
  return newest;
}

bool JournalStore::Remove() const {
  bool gone = true;
  // The second first: a copy that stays behind is the first, which every
  // build reads. A slot known to be empty has nothing to remove.
  for (int i = 1; i >= 0; --i) {
    if (slotEmpty_[i]) continue;
    std::error_code error;
    std::filesystem::remove(files_[i], error);
    slotEmpty_[i] = !error;
    gone = gone && !error;
  }
  return gone;
}

std::size_t JournalStore::RemoveTemporaries() const {
  std::size_t removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(files_[0].parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    for (const auto& file : files_) {
      const std::optional<long> pid = Replacement::TemporaryOf(name, file.filename().string());
      if (!pid || !HostProcessGone(*pid)) continue;
      std::error_code ignored;
      if (std::filesystem::remove(entry.path(), ignored)) ++removed;
    }
  }
  return removed;
}

std::vector<std::filesystem::path> JournalStore::SetAside() const {
  std::vector<std::filesystem::path> moved;
  for (const auto& file : files_) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) continue;
    auto aside = file;
    aside += kSetAsideSuffix;
    std::filesystem::rename(file, aside, error);
    if (!error) moved.push_back(aside);
  }
  return moved;
}

}  // namespace corvane
