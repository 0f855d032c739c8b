#include "platform/io/ProgramModule.h"

#include <dlfcn.h>

#include "platform/io/ProgramFiles.h"

namespace corvane {

Result<void*> LoadProgramModule(std::string_view file) {
  const ProgramFileSearch search = FindProgramFile(ProgramFileKind::Module, file);
  if (!search.found) return Error{ProgramFileMissingText(file, search)};
  void* handle = ::dlopen(search.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    return Error{reason ? reason : search.path.string()};
  }
  return handle;
}

}  // namespace corvane
