#pragma once
// The status bar along the bottom of the main window: the logo, the five
// figure fields with their labels in their own fonts, field 106 black on
// red while the free-space figure is below 32, and the 3-D frames.
// STATUSBARWNDPROC paints it and colours its statics.

#include <array>
#include <string_view>

#include "platform/ports/StatusFigures.h"
#include "ui/window/WindowSystem.h"

namespace corvane {

class MainWindow;

struct StatusFieldInfo {
  int id;
  std::string_view label;
  std::string_view initialText;
};

// In the order the status bar creates them.
constexpr std::array<StatusFieldInfo, 5> kStatusFields = {{
    {ID_ENVSIZE, "EnvSize", "EnvSize"},
    {ID_ENVFREE, "EnvFree", "EnvFree"},
    {ID_PATHSIZE, "PathSize", "PathSize"},
    {ID_MAXPATH, "MaxPath", "MAxPath"},
    {ID_NUMDIRS, "NumDirs", "Numdirs"},
}};

// Below this free-space figure (unsigned 16-bit) field 106 is red.
constexpr uint16_t kLowSpaceThreshold = 32;

class StatusBar {
 public:
  explicit StatusBar(MainWindow& main) : main_(main) {}

  void CreateFields(HWND bar);
  LRESULT STATUSBARWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Paint(HWND window);

  MainWindow& main_;
  HBRUSH grey_ = 0;
  HBRUSH red_ = 0;
  HFONT labelFont_ = 0;
  HFONT figureFont_ = 0;
  HBITMAP logo_ = 0;
};

}  // namespace corvane
