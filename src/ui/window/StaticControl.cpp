#include "ui/window/StaticControl.h"

namespace corvane {

StaticModel::StaticModel(uint32_t /*style*/) {}

void StaticModel::Paint(WindowSystem& windows, HWND window) {
  PAINTSTRUCT paint;
  HDC dc = windows.BeginPaint(window, paint);
  Gdi& gdi = windows.gdi();
  auto brush = static_cast<HBRUSH>(windows.SendMessage(windows.GetParent(window), WM_CTLCOLOR, dc,
                                                       MAKELPARAM(window, CTLCOLOR_STATIC)));
  if (!brush)
    brush = static_cast<HBRUSH>(
        windows.DefWindowProc(window, WM_CTLCOLOR, dc, MAKELPARAM(window, CTLCOLOR_STATIC)));
  painted_ = true;
  textColor_ = gdi.GetTextColor(dc);
  backColor_ = gdi.GetBkColor(dc);
  brushColor_ = gdi.ColorOf(brush).value_or(RGB(255, 255, 255));
  font_ = gdi.FontOf(gdi.CurrentFont(dc)).value_or(LogicalFont{});
  RECT client = windows.GetClientRect(window);
  uint32_t kind = windows.GetStyle(window) & SS_TYPEMASK;
  if (kind != SS_ICON) {
    gdi.FillRect(dc, client, brush);
    std::string text = windows.Info(window)->text;
    int width = static_cast<int>(text.size()) * windows.screen().SystemFontUnits().x;
    int x = 0;
    if (kind == SS_CENTER) x = (client.right - width) / 2;
    if (kind == SS_RIGHT) x = client.right - width;
    gdi.TextOut(dc, x, 0, text);
  }
  windows.EndPaint(window, paint);
}

LRESULT StaticModel::Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
                          LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(windows, window);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return windows.DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace corvane
