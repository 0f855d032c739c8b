#pragma once
// The standard control classes as models: "edit", "listbox", "button" and
// "Static" (group boxes are a style of "button", icons one of "Static"),
// registered with a window system; and the comparison their lists use.

#include <string>
#include <string_view>
#include <vector>

#include "ui/window/WindowSystem.h"

namespace corvane {

void RegisterStandardControls(WindowSystem& windows);

// The list box's order: lstrcmpi as this build has it. Bytes are compared
// one by one after the ASCII letters A to Z are folded to a to z (so '_' and
// the other marks between 'Z' and 'a' sort before the letters); other bytes
// compare by their value; a text sorts before any longer text it begins.
int Lstrcmpi(std::string_view a, std::string_view b);
// Whether text begins with prefix, compared as Lstrcmpi compares.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// The lines of a list box (or a combo box's list): where a sorted list takes
// a new line, after the lines that sort before it or equal to it; and the
// first line beginning with prefix from the line after start to the end,
// then from the top (from the top when start is -1), or -1.
int SortedPlaceOf(const std::vector<std::string>& lines, std::string_view line);
int FindLineStartingWith(const std::vector<std::string>& lines, std::string_view prefix, int start);

}  // namespace corvane
