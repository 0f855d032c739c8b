#pragma once
// A unique temporary host folder for one test, removed with everything in it
// (read-only folders inside are made writable first, so that removal works
// for tests that take write permission away).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

namespace corvane::testing {

class TempFolder {
 public:
  explicit TempFolder(std::string_view stem = "corvane-test") {
    std::random_device random;
    std::ostringstream name;
    name << stem << '-' << ::getpid() << '-' << std::hex << random() << random();
    root_ = std::filesystem::temp_directory_path() / name.str();
    std::filesystem::create_directories(root_);
  }
  ~TempFolder() {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
      if (it->is_directory(error) && !it->is_symlink(error))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(root_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Paths are relative to the folder.
  std::filesystem::path MakeDir(std::string_view relative) const {
    std::filesystem::path folder = root_ / relative;
    std::filesystem::create_directories(folder);
    return folder;
  }
  std::filesystem::path WriteFile(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  std::string ReadFile(std::string_view relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(std::string_view relative) const { return std::filesystem::exists(root_ / relative); }
  std::size_t EntryCount() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root_)) ++count;
    return count;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace corvane::testing
