#pragma once
// A module of the program's own (the window, the line editor): a file
// beside the running program, loaded by the run that needs it.

#include <string>
#include <string_view>

namespace corvane {

// Loads the module named file from the running program's folder, every
// symbol bound at once (a module that does not fit the program is refused
// here, not in the middle of the run). The handle, for dlsym, stays valid
// for the rest of the process; null, with the loader's reason in error,
// when the module cannot be loaded.
void* LoadProgramModule(std::string_view file, std::string& error);

}  // namespace corvane
