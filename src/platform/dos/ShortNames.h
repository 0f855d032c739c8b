#pragma once
// DOS presentation of host names: an upper-case 8.3 name where the host name
// is one (letter case aside), otherwise a short alias such as "LONGNA~1".

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A character DOS allows in a file name (upper case assumed).
bool IsShortNameChar(char c);

// Whether name, upper-cased, is a valid 8.3 name: one to eight name
// characters, optionally "." and one to three extension characters.
bool IsShortName(std::string_view name);

// The DOS names of the entries of one folder, given its host names in sorted
// order (byte order), one for each. A valid 8.3 name is presented upper-cased;
// every other name, and a later name that upper-cases to one already taken,
// gets an alias numbered in that order, so that the same folder always gives
// the same names.
std::vector<std::string> PresentShortNames(const std::vector<std::string>& sortedHostNames);

}  // namespace corvane
