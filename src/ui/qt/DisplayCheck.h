#pragma once
// Whether the window can be shown: a display named by DISPLAY or
// WAYLAND_DISPLAY (or a platform named by QT_QPA_PLATFORM) that a Qt GUI
// application can open. Checked in a child process, before anything on the
// machine changes, because Qt ends a process whose display it cannot reach.

#include "ui/frontend/WindowModule.h"

namespace corvane {

DisplayStatus CheckDisplay();

}  // namespace corvane
