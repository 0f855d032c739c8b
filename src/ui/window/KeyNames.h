#pragma once
// The keys the front ends name, by Windows' virtual-key names without the
// VK_ prefix ("RETURN", "F10", "MENU"): the batch protocol's key requests
// and the console's :key take them from this one table.

#include <optional>
#include <string_view>

#include "ui/window/WindowTypes.h"

namespace corvane {

// The virtual key of a name (upper case, as Windows writes it): RETURN,
// ESCAPE, TAB, the arrows, HOME, END, PRIOR, NEXT, DELETE, BACK, INSERT,
// SPACE, MENU, F1 to F12, and a letter or digit, which is its own key.
std::optional<WPARAM> VirtualKeyNamed(std::string_view name);

}  // namespace corvane
