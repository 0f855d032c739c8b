#pragma once
// The 3-D frames of the main window and the status bar, drawn through
// GetDC with a grey pen made for the drawing and the stock white pen,
// MoveTo and LineTo leaving each end point out.

#include "ui/window/WindowSystem.h"

namespace corvane {

// Around a control, in its own device context (whose lines fall on the
// parent, CS_PARENTDC): grey left and top at -3, white right at cx + 1 +
// extraRight and bottom at cy + 1.
void DrawSunkenFrame(WindowSystem& windows, HWND control, int extraRight);
// Inside a window: white left and top at 1, grey right at cx - 1 and bottom
// at cy - 1.
void DrawRaisedFrame(WindowSystem& windows, HWND window);

}  // namespace corvane
