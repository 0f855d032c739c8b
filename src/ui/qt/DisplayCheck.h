#pragma once
// Whether the window can be shown: a display named by DISPLAY or
// WAYLAND_DISPLAY (or a platform named by QT_QPA_PLATFORM) that a Qt GUI
// application can open. Checked in a child process, before anything on the
// machine changes, because Qt ends a process whose display it cannot reach.

#include <string>

namespace corvane {

enum class DisplayStatus {
  None,         // no display is named
  Unreachable,  // one is named, but it cannot be opened
  Usable,
};

DisplayStatus CheckDisplay();

// What the console says when it starts in place of the window.
std::string NoWindowNotice(DisplayStatus status);

}  // namespace corvane
