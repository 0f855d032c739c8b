#pragma once
// GDI as far as the program draws: device contexts, pens, brushes, fonts
// and bitmaps, MoveTo/LineTo (the end point not drawn), FillRect, TextOut
// and BitBlt. Drawing is observable without a screen: a window's device
// context draws into the pixel surface of its top-level window (the client
// area, one COLORREF a pixel) and every operation on a window's context is
// also recorded, in the window's own client coordinates, as a DrawnItem.
// Text is recorded but not rasterised.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/window/WindowTypes.h"

namespace corvane {

// Stock objects (GetStockObject).
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;

constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// CreateFont.
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t OUT_DEFAULT_PRECIS = 0;
constexpr uint8_t CLIP_DEFAULT_PRECIS = 0;
constexpr uint8_t DEFAULT_QUALITY = 0;
constexpr uint8_t PROOF_QUALITY = 2;
constexpr uint8_t DEFAULT_PITCH = 0;
constexpr uint8_t VARIABLE_PITCH = 2;
constexpr uint8_t FF_SWISS = 0x20;

constexpr uint32_t SRCCOPY = 0x00CC0020;

// A pixel surface: the client area of a top-level window, or a bitmap.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;
  // The areas drawn on since a renderer last took them, so that it shows
  // those alone: each no part of another, a few at most (past that their
  // bounds).
  std::vector<RECT> changed;

  // Resized, it has changed everywhere.
  void Resize(int w, int h, COLORREF fill);
  // The pixel at x, y; none outside.
  std::optional<COLORREF> At(int x, int y) const;
  // Notes an area drawn on with a change (cut to the surface).
  void MarkChanged(RECT area);
  std::vector<RECT> TakeChanged();
};

struct LogicalFont {
  int height = 0;
  int width = 0;
  int escapement = 0;
  int orientation = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  std::string faceName;
  friend bool operator==(const LogicalFont&, const LogicalFont&) = default;
};

struct BITMAP {
  int bmWidth = 0;
  int bmHeight = 0;
};

// One thing drawn on a window, in that window's client coordinates.
struct DrawnItem {
  enum class Kind { Line, Fill, Text, Bitmap };
  Kind kind = Kind::Line;
  HWND window = 0;     // whose device context drew it
  POINT from;          // Line: from; Text, Bitmap: the position
  POINT to;            // Line: to (not drawn)
  RECT rect;           // Fill, Bitmap: the rectangle
  COLORREF color = 0;  // Line: pen; Fill: brush; Text: text colour
  COLORREF back = 0;   // Text: background colour
  std::string text;    // Text: the text; Bitmap: the bitmap's name
  std::string font;    // Text: the face of the font
};

// Where a window's device context draws: set up by the window system.
struct WindowTarget {
  HWND window = 0;
  Surface* surface = nullptr;
  POINT origin;                // the window's client origin on the surface
  RECT clip;                   // on the surface
  std::vector<RECT> excluded;  // on the surface (WS_CLIPCHILDREN)
};

class Gdi {
 public:
  Gdi();

  HPEN CreatePen(int style, int width, COLORREF color);
  HBRUSH CreateSolidBrush(COLORREF color);
  HFONT CreateFont(const LogicalFont& font);
  // A bitmap of the program's resources, by name (RegisterBitmap); 0 when
  // there is none.
  HBITMAP LoadBitmap(std::string_view name);
  void RegisterBitmap(std::string name, Surface pixels);
  // A bitmap of width by height pixels that make gives the first time
  // anything reads or draws them: a screen that keeps no pixels never
  // needs them.
  void RegisterBitmap(std::string name, int width, int height, std::function<Surface()> make);
  HGDIOBJ GetStockObject(int index) const;
  BOOL DeleteObject(HGDIOBJ object);
  BOOL UnrealizeObject(HGDIOBJ object);
  // GetObject for a bitmap.
  std::optional<BITMAP> GetObject(HBITMAP bitmap) const;

  HDC CreateWindowDC(WindowTarget target);
  // Points the context at the window's current place (CS_OWNDC contexts
  // that live on).
  void Retarget(HDC dc, WindowTarget target);
  HDC CreateCompatibleDC(HDC dc);
  BOOL DeleteDC(HDC dc);

  HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
  COLORREF SetTextColor(HDC dc, COLORREF color);
  COLORREF SetBkColor(HDC dc, COLORREF color);
  COLORREF GetTextColor(HDC dc) const;
  COLORREF GetBkColor(HDC dc) const;
  POINT SetBrushOrg(HDC dc, int x, int y);
  // The objects now selected into the context.
  HFONT CurrentFont(HDC dc) const;
  POINT MoveTo(HDC dc, int x, int y);
  BOOL LineTo(HDC dc, int x, int y);
  int FillRect(HDC dc, const RECT& rect, HBRUSH brush);
  BOOL TextOut(HDC dc, int x, int y, std::string_view text);
  BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC source, int sx, int sy, uint32_t rop);

  // The colour of a pen or brush; the description of a font.
  std::optional<COLORREF> ColorOf(HGDIOBJ object) const;
  std::optional<LogicalFont> FontOf(HFONT font) const;

  // What was drawn on windows since the last TakeDrawn, in order; kept only
  // while someone reads it (SetRecording), so that a front end that does
  // not gathers nothing.
  void SetRecording(bool recording) { recording_ = recording; }
  std::vector<DrawnItem> TakeDrawn();
  // Forgets what was drawn, keeping the room for what comes next.
  void ClearDrawn();
  const std::vector<DrawnItem>& drawn() const { return drawn_; }

 private:
  struct BitmapResource {
    int width = 0;
    int height = 0;
    std::function<Surface()> make;
    std::shared_ptr<Surface> pixels;  // none until made
    const std::shared_ptr<Surface>& Pixels();
  };
  struct Object {
    enum class Kind { Pen, Brush, Font, Bitmap };
    Kind kind = Kind::Pen;
    bool stock = false;
    int penStyle = PS_SOLID;
    COLORREF color = 0;
    LogicalFont font;
    std::string name;
    // A bitmap's pixels: shared with the resource it was loaded from (and
    // never changed there) until something draws into it.
    std::shared_ptr<Surface> bitmap;
    BitmapResource* resource = nullptr;  // a loaded bitmap's, its pixels made on need
    Surface* Pixels();
    Surface& OwnBitmap();
  };
  struct DeviceContext {
    std::optional<WindowTarget> window;  // none for a memory context
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HBITMAP bitmap = 0;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    POINT position;
    POINT brushOrg;
  };

  // A context's handle with it: a window's is made and dropped at every
  // paint, and only a few live at once, so they sit in a short list looked
  // through, not a node each in a map.
  struct LiveDc {
    HDC handle = 0;
    DeviceContext dc;
  };

  HGDIOBJ NewObject(Object object);
  // The next free handle, shared by objects and contexts.
  uint16_t NextHandle();
  HDC AddDc(DeviceContext dc);
  DeviceContext* Dc(HDC dc);
  const DeviceContext* Dc(HDC dc) const;
  const Object* Find(HGDIOBJ object) const;
  Object* Find(HGDIOBJ object);
  // The surface a context draws on; origin, clip and exclusions applied by Plot.
  // A pixel of a window's surface that takes another colour adds to
  // changed_.
  void Plot(DeviceContext& dc, int x, int y, COLORREF color);
  // Notes on the context's surface what the operation just done changed.
  void MarkChanged(const DeviceContext& dc);
  // False when no pixel of the context can change: a window without pixels
  // (as on a screen that keeps none) or with an empty clip. What is drawn is
  // still recorded.
  static bool MayPlot(const DeviceContext& dc);
  void Record(const DeviceContext& dc, DrawnItem item);

  std::map<HGDIOBJ, Object> objects_;
  std::vector<LiveDc> dcs_;
  std::map<std::string, BitmapResource, std::less<>> bitmapResources_;
  HGDIOBJ stock_[SYSTEM_FONT + 1] = {};
  HGDIOBJ defaultBitmap_ = 0;
  uint16_t nextHandle_ = 0x100;
  std::vector<DrawnItem> drawn_;
  bool recording_ = false;
  // The bounds of the pixels the operation under way changed.
  RECT changed_;
};

}  // namespace corvane
