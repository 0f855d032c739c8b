#include "platform/io/ProgramModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace corvane {

void* LoadProgramModule(std::string_view file, std::string& error) {
  std::error_code ignored;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ignored);
  const std::filesystem::path path = program.parent_path() / file;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    error = reason ? reason : path.string();
  }
  return handle;
}

}  // namespace corvane
