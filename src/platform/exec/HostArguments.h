#pragma once
// What of a DOS command line's arguments may reach a host program. An
// argument that is a DOS path (it has a drive letter or a backslash) is
// passed as its host path (WinExec.h); any other is passed as typed, but
// only when it cannot name a host place outside the drives. The rule is
// closed: such an argument is refused when a part of it, split at '/' and
// '\', is '..'; when it holds a '/' anywhere but as the first character of a
// leading DOS switch ('/' followed by a letter or digit: /NOLOGO, /E:1024);
// when it begins with "file:" or holds "://". In a NAME=VALUE argument the
// name and the value are each held to the same rule.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace corvane {

// A word of the command line that names a DOS file or folder.
bool IsDosPathArgument(std::string_view word);

// Whether an argument that is no DOS path may reach a host program; the
// error says why it may not.
Result<Done> CheckHostArgument(std::string_view argument);

// The text after the first '=' of a NAME=VALUE argument, none without one.
std::optional<std::string_view> ArgumentValue(std::string_view argument);

}  // namespace corvane
