#pragma once
// Private profile files with Windows' semantics: section and key names
// compared without regard to case; writes keep every other line, comment
// and section byte for byte and replace the file atomically.

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

// The value, or the default, cut to room characters.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t room,
                                    const std::filesystem::path& file);
// Leading digits of the value (with an optional sign); the default when the
// key is missing.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file);
// Creates file, section and key as needed; replaces a value in place.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

}  // namespace corvane
