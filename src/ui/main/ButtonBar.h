#pragma once
// The button bar along the top of the main window: the Undo, Del
// Redundant (Del Variable in SET mode), Del Invalid and Mode buttons and
// the mode label, cyan on blue. BUTTONBARWNDPROC runs the buttons and
// switches the mode.

#include <string_view>

#include "ui/window/WindowSystem.h"

namespace corvane {

class MainWindow;

constexpr std::string_view kDeleteRedundantFirst = "Del &Redundant.";
constexpr std::string_view kDeleteRedundant = "Del Redundant";
constexpr std::string_view kDeleteVariable = "Del Variable";
constexpr std::string_view kModeLabelPath = "PATH";
constexpr std::string_view kModeLabelSet = "SET";

class ButtonBar {
 public:
  explicit ButtonBar(MainWindow& main) : main_(main) {}

  // The bar's children, in pixels from the system font's units.
  void CreateButtons(HWND bar);
  LRESULT BUTTONBARWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Button 2003: PATH mode to SET mode and back, in the Part's order.
  void SwitchMode();

 private:
  // Clicking a button from the keyboard: WM_LBUTTONDOWN and WM_LBUTTONUP at 0,0.
  void PutInEditAndRun(std::string_view text);

  MainWindow& main_;
  HBRUSH blue_ = 0;
};

// Clicks button id of the button bar as the keyboard does.
void ClickBarButton(MainWindow& main, int id);

}  // namespace corvane
