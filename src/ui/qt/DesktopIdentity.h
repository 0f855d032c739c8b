#pragma once
// What the desktop knows the window by: its desktop entry's name (the
// Wayland app id) and the X11 window class, which the installed entry
// corvane.desktop names as StartupWMClass, so that a desktop's menu, task
// bar and launcher feedback tie the window to the entry. Set before the
// application object is made, whatever name the program was started by.

#include <string_view>

namespace corvane {

constexpr std::string_view kDesktopFileName = "corvane";
constexpr std::string_view kWindowClassName = "corvane";

void SetDesktopIdentity();

}  // namespace corvane
