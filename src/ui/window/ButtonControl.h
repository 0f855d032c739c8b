#pragma once
// The "button" control: push and default push buttons, auto check boxes,
// auto radio buttons in groups (WS_GROUP starts a group), group boxes;
// BN_CLICKED to the parent when clicked.

#include "ui/window/WindowSystem.h"

namespace corvane {

class ButtonModel final : public ControlModel {
 public:
  explicit ButtonModel(uint32_t style);
  LRESULT Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
               LPARAM lParam) override;

  uint32_t type(const WindowSystem& windows, HWND window) const;
  int checked() const { return checked_; }
  bool pushed() const { return pushed_; }

 private:
  void Clicked(WindowSystem& windows, HWND window);
  void SetCheck(WindowSystem& windows, HWND window, int check);

  int checked_ = 0;
  bool pushed_ = false;
};

}  // namespace corvane
