#include "ui/main/StatusBar.h"

#include "ui/main/Frames.h"
#include "ui/main/MainWindow.h"
#include "ui/main/StatusLogo.h"

namespace corvane {
namespace {

constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr POINT kLogoAt{3, 10};

LogicalFont LabelFont() {
  LogicalFont font;
  font.height = -8;
  font.charSet = ANSI_CHARSET;
  font.outPrecision = OUT_DEFAULT_PRECIS;
  font.clipPrecision = CLIP_DEFAULT_PRECIS;
  font.quality = PROOF_QUALITY;
  font.pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  return font;
}

LogicalFont FigureFont() {
  LogicalFont font;
  font.height = -11;
  font.faceName = "MS Serif";
  return font;
}

bool IsFigureField(int id) {
  for (const StatusFieldInfo& field : kStatusFields)
    if (field.id == id) return true;
  return false;
}

}  // namespace

void StatusBar::CreateFields(HWND bar) {
  WindowSystem& windows = main_.windows();
  DialogUnits units = windows.screen().SystemFontUnits();
  int w = static_cast<int>(static_cast<uint16_t>(243 * units.x) / 16u);
  int h = w / 2;
  int f = h - 6;
  // Field x, label x, in the order 107, 106, 105, 104, 103.
  const std::array<std::pair<int, int>, 5> places = {{
      {3 * w + 3 + h, 3 * w + 3 + h},
      {3 * w + 3, 3 * w + 3},
      {2 * w + h + 3, 2 * w + h + 3},
      {2 * w + 3, 2 * w},
      {w + h + 3, w + h + 3},
  }};
  for (std::size_t i = 0; i < kStatusFields.size(); ++i) {
    windows.CreateWindow("Static", kStatusFields[i].initialText,
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | SS_CENTER, places[i].first, 15, f, 15,
                         bar, kStatusFields[i].id);
  }
  for (std::size_t i = 0; i < kStatusFields.size(); ++i) {
    windows.CreateWindow("Static", kStatusFields[i].label,
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | SS_LEFT, places[i].second, 2, f, 8,
                         bar, ID_STATUSLABEL);
  }
}

void StatusBar::Paint(HWND window) {
  WindowSystem& windows = main_.windows();
  Gdi& gdi = windows.gdi();
  std::optional<BITMAP> size = gdi.GetObject(logo_);
  HDC dc = windows.GetDC(window);
  HDC memory = gdi.CreateCompatibleDC(dc);
  HGDIOBJ old = gdi.SelectObject(memory, logo_);
  if (size)
    gdi.BitBlt(dc, kLogoAt.x, kLogoAt.y, size->bmWidth, size->bmHeight, memory, 0, 0, SRCCOPY);
  gdi.SelectObject(memory, old);
  gdi.DeleteDC(memory);
  windows.ReleaseDC(window, dc);
  for (const StatusFieldInfo& field : kStatusFields)
    DrawSunkenFrame(windows, windows.GetDlgItem(window, field.id), 0);
  DrawRaisedFrame(windows, window);
}

LRESULT StatusBar::STATUSBARWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowSystem& windows = main_.windows();
  Gdi& gdi = windows.gdi();
  switch (message) {
    case WM_CREATE:
      grey_ = gdi.CreateSolidBrush(kLightGrey);
      red_ = gdi.CreateSolidBrush(kRed);
      labelFont_ = gdi.CreateFont(LabelFont());
      figureFont_ = gdi.CreateFont(FigureFont());
      logo_ = gdi.LoadBitmap(kStatusLogoName);
      return 0;
    case WM_DESTROY:
      for (HGDIOBJ* object : {&red_, &grey_, &labelFont_, &figureFont_, &logo_}) {
        gdi.DeleteObject(*object);
        *object = 0;
      }
      return 0;
    case WM_PAINT:
      Paint(window);
      return windows.DefWindowProc(window, message, wParam, lParam);
    case WM_CTLCOLOR: {
      if (HIWORD(lParam) != CTLCOLOR_STATIC)
        return windows.DefWindowProc(window, message, wParam, lParam);
      auto dc = static_cast<HDC>(wParam);
      HWND control = static_cast<HWND>(LOWORD(lParam));
      int id = windows.GetId(control);
      bool low = main_.freeSpaceFigure() < kLowSpaceThreshold && id == ID_ENVFREE;
      gdi.SetTextColor(dc, kBlack);
      gdi.SetBkColor(dc, low ? kRed : kLightGrey);
      gdi.SelectObject(dc, IsFigureField(id) ? figureFont_ : labelFont_);
      HBRUSH brush = low ? red_ : grey_;
      gdi.UnrealizeObject(brush);
      gdi.SelectObject(dc, brush);
      gdi.SetBrushOrg(dc, 0, 0);
      return brush;
    }
    case WM_COMMAND:
      return 0;
    default:
      return windows.DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace corvane
