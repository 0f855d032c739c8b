#pragma once
// Replacing a host file as a whole: the new bytes go into a temporary file in
// the target's folder, which is synced and renamed over the target only when
// every write succeeded, so readers see the old file or the new one, never a
// part. A target that is no regular file (a device) is written in place, as DOS
// writes to a device. A target that shows as read-only (DosAttributes) is
// refused, as DOS refuses to write a read-only file.

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace corvane {

// Opens file for writing. target becomes the file to replace (a symbolic
// link's target); temporary the temporary file, or empty when the target is
// written in place. 0, or the host errno (nothing is left behind then).
int BeginReplacement(std::filesystem::path& target, std::filesystem::path& temporary,
                     std::FILE*& file);

// Writes bytes as they are. 0, or the host errno.
int WriteReplacement(std::FILE* file, std::string_view bytes);

// Flushes, syncs, closes and renames the temporary file over the target.
// 0, or the host errno; the temporary file is then removed and the target is
// as it was.
int FinishReplacement(const std::filesystem::path& target, std::filesystem::path& temporary,
                      std::FILE*& file);

// Closes and removes the temporary file; the target stays as it was.
void AbandonReplacement(std::filesystem::path& temporary, std::FILE*& file);

}  // namespace corvane
