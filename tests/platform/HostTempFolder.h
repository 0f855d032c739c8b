#pragma once
// The shared temporary folder under the names the platform tests use: the
// folder's path, folders made in it, and files read by their host path.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "support/TempFolder.h"

namespace corvane::testing {

class HostTempFolder : public TempFolder {
 public:
  HostTempFolder() : TempFolder("corvane-platform") {}

  const std::filesystem::path& path() const { return root(); }
  std::filesystem::path MakeFolder(std::string_view relative) const { return MakeDir(relative); }
  static std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

}  // namespace corvane::testing
