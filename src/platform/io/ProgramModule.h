#pragma once
// A module of the program's own (the window, the line editor), found as
// ProgramFiles.h finds them (beside the running program in the build, in
// LIBDIR/corvane when installed), loaded by the run that needs it.

#include <string_view>

#include "platform/Result.h"

namespace corvane {

// Loads the module named file of the running program, every
// symbol bound at once (a module that does not fit the program is refused
// here, not in the middle of the run). The handle, for dlsym, stays valid
// for the rest of the process; an error with the loader's reason when the
// module cannot be loaded (when it is nowhere, the places looked at).
Result<void*> LoadProgramModule(std::string_view file);

}  // namespace corvane
