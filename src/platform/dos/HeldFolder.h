#pragma once
// Files reached through a held folder handle, so that the check of a path
// and the open of its file are one step: a folder is opened once, and every
// open, create, rename and remove of an entry in it is made relative to that
// handle (openat, renameat, unlinkat, mkdirat) without following a symbolic
// link. A folder swapped for a link after the check is then refused instead
// of being followed out of the drive.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/UniqueFd.h"

namespace corvane {

// A folder held open and the name of one entry in it (which need not exist).
struct HeldFile {
  UniqueFd folder;
  std::filesystem::path path;  // the folder's host path when it was opened, for notes
  std::string name;
};

// A host file the program was told of (a machine's own files): its folder
// held as named. With followLink a symbolic link there stands for the file it
// leads to; without, the entry itself is used and never followed. 0 or the
// host errno.
int HoldHostFile(const std::filesystem::path& file, bool followLink, HeldFile& held);

// A host path that must lie beneath root once every link in it is resolved:
// its folder is then opened from a handle of root one component at a time,
// none of them followed if it is a link. A path that leads out of root gives
// EXDEV, one changed into a link meanwhile ELOOP or ENOTDIR; root itself has
// no entry (EISDIR). 0 or the host errno.
int HoldBeneath(const std::string& root, const std::string& path, HeldFile& held);

// Makes the folder's entry a folder. 0 or the host errno.
int MakeHeldFolder(const HeldFile& held);

// Opens the entry for reading, without following a link and without waiting:
// a folder is refused with EISDIR, anything else that is no regular file (a
// FIFO, a device) with EACCES. The descriptor (which keeps O_NONBLOCK, as
// reads of a regular file ignore it), or -errno; the file's stat into info
// when asked.
int OpenRegularForReading(const HeldFile& held, struct ::stat* info = nullptr);

// Reads from fd until its end, or until bytes holds most bytes (a reader
// that tells a file too long asks for one byte more than it takes). 0, or
// the host errno.
int ReadUpTo(int fd, std::size_t most, std::string& bytes);

}  // namespace corvane
