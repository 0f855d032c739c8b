#include "ui/main/Frames.h"

namespace corvane {
namespace {

constexpr COLORREF kGrey = RGB(128, 128, 128);

// The two polylines of a frame: grey through first, white through second,
// each from where the one before ended.
void DrawFrame(WindowSystem& windows, HWND window, const POINT (&grey)[3],
               const POINT (&white)[3]) {
  if (!windows.IsWindow(window)) return;
  Gdi& gdi = windows.gdi();
  HDC dc = windows.GetDC(window);
  HPEN greyPen = gdi.CreatePen(PS_SOLID, 0, kGrey);
  HGDIOBJ old = gdi.SelectObject(dc, greyPen);
  gdi.MoveTo(dc, grey[0].x, grey[0].y);
  gdi.LineTo(dc, grey[1].x, grey[1].y);
  gdi.LineTo(dc, grey[2].x, grey[2].y);
  gdi.SelectObject(dc, gdi.GetStockObject(WHITE_PEN));
  gdi.MoveTo(dc, white[0].x, white[0].y);
  gdi.LineTo(dc, white[1].x, white[1].y);
  gdi.LineTo(dc, white[2].x, white[2].y);
  gdi.SelectObject(dc, old);
  gdi.DeleteObject(greyPen);
  windows.ReleaseDC(window, dc);
}

}  // namespace

void DrawSunkenFrame(WindowSystem& windows, HWND control, int extraRight) {
  RECT client = windows.GetClientRect(control);
  int left = -2;
  int top = -2;
  int right = client.right + extraRight;
  int bottom = client.bottom;
  DrawFrame(windows, control, {{left - 1, bottom + 1}, {left - 1, top - 1}, {right + 1, top - 1}},
            {{right + 1, top - 1}, {right + 1, bottom + 1}, {left - 1, bottom + 1}});
}

void DrawRaisedFrame(WindowSystem& windows, HWND window) {
  RECT client = windows.GetClientRect(window);
  int left = 1;
  int top = 1;
  int right = client.right - 1;
  int bottom = client.bottom - 1;
  DrawFrame(windows, window, {{right, top}, {right, bottom}, {left, bottom}},
            {{left, bottom}, {left, top}, {right, top}});
}

}  // namespace corvane
