#pragma once
// The standard control classes as models: "edit", "listbox", "button" and
// "Static" (group boxes are a style of "button", icons one of "Static"),
// registered with a window system; and the comparison their lists use.

#include <string_view>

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

}  // namespace corvane
