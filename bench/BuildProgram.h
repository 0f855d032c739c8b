#pragma once
// A program of the build, found from the benchmark that runs: the
// benchmarks lie in bench/ of the build folder, the programs in apps/.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace corvane {

// The program at relative from the running benchmark's folder, made
// canonical; empty when it is not there.
inline std::filesystem::path FindBuildProgram(std::string_view relative) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path candidate = self.parent_path() / relative;
  if (!std::filesystem::exists(candidate, error)) return {};
  return std::filesystem::canonical(candidate, error);
}

// The corvane program of the same build.
inline std::filesystem::path FindCorvane() {
  return FindBuildProgram("../apps/corvane");
}

}  // namespace corvane
