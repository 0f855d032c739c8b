#pragma once
// The show commands of ShowWindow and WinExec, with their Windows values.

#include <cstdint>

namespace corvane {

constexpr uint16_t SW_HIDE = 0;
constexpr uint16_t SW_SHOWNORMAL = 1;
constexpr uint16_t SW_SHOWMINIMIZED = 2;
constexpr uint16_t SW_SHOWMAXIMIZED = 3;
constexpr uint16_t SW_SHOWNOACTIVATE = 4;
constexpr uint16_t SW_SHOW = 5;
constexpr uint16_t SW_MINIMIZE = 6;
constexpr uint16_t SW_SHOWMINNOACTIVE = 7;
constexpr uint16_t SW_SHOWNA = 8;
constexpr uint16_t SW_RESTORE = 9;

}  // namespace corvane
