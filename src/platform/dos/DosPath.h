#pragma once
// DOS path texts taken apart lexically: the drive ("C:"), the separators "\"
// and "/", and the components "." and "..". Nothing here touches the host.

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/AsciiCase.h"

namespace corvane {

struct DosDriveSplit {
  char drive = 0;           // upper-case letter; 0 when the text names a non-letter drive
  bool driveGiven = false;  // the text began with "X:"
  std::string_view rest;    // the text after the drive
};

// Splits a leading "X:" off; without one the drive is currentDrive.
DosDriveSplit SplitDrive(std::string_view text, char currentDrive);

inline bool IsDosSeparator(char c) {
  return c == '\\' || c == '/';
}

// Applies the components of rest, upper-cased, to components: "." stays, ".."
// goes up one level, a trailing "." of a name without extension is dropped
// ("DOS." is "DOS"), and a name or extension longer than 8 or 3 characters
// is cut to them, as DOS cuts it. False when ".." would go above the root.
bool ApplyDosComponents(std::vector<std::string>& components, std::string_view rest);

// "\\" for the root, else "\\DOS\\X".
std::string JoinDosDirectory(const std::vector<std::string>& components);
// "C:\\" for the root, else "C:\\DOS\\X".
std::string JoinDosPath(char drive, const std::vector<std::string>& components);

}  // namespace corvane
