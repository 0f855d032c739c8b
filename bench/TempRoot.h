#pragma once
// A fresh folder of its own in the temporary folder for a benchmark's
// machine or drive; the benchmark removes it when done.

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace corvane {

inline std::filesystem::path MakeTempRoot(std::string_view stem) {
  std::random_device random;
  std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      (std::string(stem) + "-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(root);
  return root;
}

}  // namespace corvane
