#pragma once
// The batch protocol's view of the windows: the "window" field (the main
// window with its controls and the open dialog) and the "drawn" field
// (what was drawn, per window).

#include <vector>

#include "ui/batch/Json.h"
#include "ui/window/WindowSystem.h"

namespace corvane {

// The main window: caption, geometry, focus, controls; null once it is gone.
JsonValue WindowField(const WindowSystem& windows, HWND main);
// What was drawn, grouped by window in the order each first drew.
JsonValue DrawnField(const WindowSystem& windows, const std::vector<DrawnItem>& drawn);
// A colour as "#rrggbb".
std::string ColorText(COLORREF color);

}  // namespace corvane
