#pragma once
// SET mode: assignment and removal of one variable, and whole environments
// kept in .env files. The .env operations turn env.settings' LowerCase "ON"
// around each entry, so env.master must take its name rule from those same
// settings.

#include <cstdint>
#include <string>
#include <string_view>

#include "env/EnvContext.h"

namespace corvane {

// 0: no '=' in the text, nothing done; 1: a variable was set or removed, or a
// set was refused for lack of room; 2: bad syntax (after its message).
uint16_t AssignVariable(EnvContext& env, std::string& text);
// 0 done, 4 bad file format, 7 file cannot be opened.
uint16_t LoadEnvFile(EnvContext& env, std::string_view fileName);
uint16_t RemoveEnvFileVariables(EnvContext& env, std::string_view fileName);
void SaveEnvFile(EnvContext& env, std::string_view fileName);
void ClearEnvironment(EnvContext& env);
// ClearEnvironment, then LoadEnvFile, done only when the whole file can be
// read and every entry of it set; otherwise the block stays as it was. The
// codes of LoadEnvFile, and 1 no room, 2 an entry of bad syntax.
uint16_t ReplaceEnvironment(EnvContext& env, std::string_view fileName);

}  // namespace corvane
