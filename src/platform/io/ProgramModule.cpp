#include "platform/io/ProgramModule.h"

#include <dlfcn.h>

#include "platform/io/ProgramFiles.h"

namespace corvane {

void* LoadProgramModule(std::string_view file, std::string& error) {
  const ProgramFileSearch search = FindProgramFile(ProgramFileKind::Module, file);
  if (!search.found) {
    error = ProgramFileMissingText(file, search);
    return nullptr;
  }
  void* handle = ::dlopen(search.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    error = reason ? reason : search.path.string();
  }
  return handle;
}

}  // namespace corvane
