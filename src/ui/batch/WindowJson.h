#pragma once
// The batch protocol's view of the windows: the "window" field (the main
// window with its controls and the open dialog) and the "drawn" field
// (what was drawn, per window).

#include <string>
#include <string_view>
#include <vector>

#include "ui/batch/Json.h"
#include "ui/window/WindowSystem.h"

namespace corvane {

// Each is written as it is found, with no value built for it.
// The main window: caption, geometry, focus, controls; null once it is gone.
void WriteWindowField(JsonWriter& out, const WindowSystem& windows, HWND main);
// What was drawn, grouped by window in the order each first drew.
void WriteDrawnField(JsonWriter& out, const WindowSystem& windows,
                     const std::vector<DrawnItem>& drawn);
// A colour as "#rrggbb", in the caller's room.
std::string_view ColorText(COLORREF color, char (&text)[8]);

}  // namespace corvane
