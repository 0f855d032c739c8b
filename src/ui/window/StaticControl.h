#pragma once
// The "Static" control: text (SS_LEFT, SS_CENTER, SS_RIGHT) or an icon
// (SS_ICON). It paints in the colours, font and brush its parent gives it
// for WM_CTLCOLOR (CTLCOLOR_STATIC).

#include "ui/window/WindowSystem.h"

namespace corvane {

class StaticModel final : public ControlModel {
 public:
  explicit StaticModel(uint32_t style);
  LRESULT Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
               LPARAM lParam) override;

  // The colours and font its parent gave it at its last paint (WM_CTLCOLOR).
  bool painted() const { return painted_; }
  COLORREF textColor() const { return textColor_; }
  COLORREF backColor() const { return backColor_; }
  COLORREF brushColor() const { return brushColor_; }
  const LogicalFont& font() const { return font_; }

 private:
  void Paint(WindowSystem& windows, HWND window);

  bool painted_ = false;
  COLORREF textColor_ = RGB(0, 0, 0);
  COLORREF backColor_ = RGB(255, 255, 255);
  COLORREF brushColor_ = RGB(255, 255, 255);
  LogicalFont font_;
};

}  // namespace corvane
