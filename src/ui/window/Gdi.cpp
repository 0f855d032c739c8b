#include "ui/window/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace corvane {

namespace {

constexpr std::size_t kMostChangedAreas = 16;
// Items drawn at first: what the main window's first paint draws.
constexpr std::size_t kDrawnAtFirst = 64;

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The bounds of both (an empty one adds nothing).
void Extend(RECT& bounds, const RECT& area) {
  if (bounds.left >= bounds.right || bounds.top >= bounds.bottom) {
    bounds = area;
    return;
  }
  bounds = {std::min(bounds.left, area.left), std::min(bounds.top, area.top),
            std::max(bounds.right, area.right), std::max(bounds.bottom, area.bottom)};
}

}  // namespace

void Surface::Resize(int w, int h, COLORREF fill) {
  width = w < 0 ? 0 : w;
  height = h < 0 ? 0 : h;
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
  changed.clear();
  MarkChanged({0, 0, width, height});
}

void Surface::MarkChanged(RECT area) {
  area = Intersect(area, {0, 0, width, height});
  if (area.left >= area.right || area.top >= area.bottom) return;
  for (const RECT& known : changed)
    if (Inside(area, known)) return;
  std::erase_if(changed, [&](const RECT& known) { return Inside(known, area); });
  if (changed.size() < kMostChangedAreas) {
    changed.push_back(area);
    return;
  }
  for (const RECT& known : changed) Extend(area, known);
  changed.assign(1, area);
}

std::vector<RECT> Surface::TakeChanged() {
  return std::exchange(changed, {});
}

std::optional<COLORREF> Surface::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
  return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
}

Gdi::Gdi() {
  auto stockBrush = [&](int index, COLORREF color) {
    Object brush;
    brush.kind = Object::Kind::Brush;
    brush.stock = true;
    brush.color = color;
    stock_[index] = NewObject(brush);
  };
  auto stockPen = [&](int index, int style, COLORREF color) {
    Object pen;
    pen.kind = Object::Kind::Pen;
    pen.stock = true;
    pen.penStyle = style;
    pen.color = color;
    stock_[index] = NewObject(pen);
  };
  stockBrush(WHITE_BRUSH, RGB(255, 255, 255));
  stockBrush(LTGRAY_BRUSH, RGB(192, 192, 192));
  stockBrush(GRAY_BRUSH, RGB(128, 128, 128));
  stockBrush(DKGRAY_BRUSH, RGB(64, 64, 64));
  stockBrush(BLACK_BRUSH, RGB(0, 0, 0));
  stockBrush(NULL_BRUSH, RGB(0, 0, 0));
  Find(stock_[NULL_BRUSH])->penStyle = PS_NULL;
  stockPen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
  stockPen(BLACK_PEN, PS_SOLID, RGB(0, 0, 0));
  stockPen(NULL_PEN, PS_NULL, RGB(0, 0, 0));
  Object system;
  system.kind = Object::Kind::Font;
  system.stock = true;
  system.font.height = 16;
  system.font.weight = 700;
  system.font.faceName = "System";
  stock_[SYSTEM_FONT] = NewObject(system);
  Object mono;
  mono.kind = Object::Kind::Bitmap;
  mono.stock = true;
  mono.bitmap = std::make_shared<Surface>();
  mono.bitmap->Resize(1, 1, RGB(255, 255, 255));
  defaultBitmap_ = NewObject(mono);
}

const std::shared_ptr<Surface>& Gdi::BitmapResource::Pixels() {
  if (!pixels) pixels = std::make_shared<Surface>(make());
  return pixels;
}

Surface* Gdi::Object::Pixels() {
  if (!bitmap && resource) bitmap = resource->Pixels();
  return bitmap.get();
}

Surface& Gdi::Object::OwnBitmap() {
  Pixels();
  if (!bitmap) {
    bitmap = std::make_shared<Surface>();
  } else if (bitmap.use_count() > 1) {
    bitmap = std::make_shared<Surface>(*bitmap);
  }
  return *bitmap;
}

uint16_t Gdi::NextHandle() {
  // Handles are 16-bit: a freed one is taken again once the numbers wrap.
  do {
    ++nextHandle_;
  } while (nextHandle_ == 0 || objects_.count(nextHandle_) || Dc(nextHandle_));
  return nextHandle_;
}

HGDIOBJ Gdi::NewObject(Object object) {
  const HGDIOBJ handle = NextHandle();
  objects_.emplace(handle, std::move(object));
  return handle;
}

HDC Gdi::AddDc(DeviceContext dc) {
  const HDC handle = NextHandle();
  dcs_.push_back({handle, std::move(dc)});
  return handle;
}

const Gdi::Object* Gdi::Find(HGDIOBJ object) const {
  auto it = objects_.find(object);
  return it == objects_.end() ? nullptr : &it->second;
}

Gdi::Object* Gdi::Find(HGDIOBJ object) {
  auto it = objects_.find(object);
  return it == objects_.end() ? nullptr : &it->second;
}

Gdi::DeviceContext* Gdi::Dc(HDC dc) {
  for (LiveDc& live : dcs_)
    if (live.handle == dc) return &live.dc;
  return nullptr;
}

const Gdi::DeviceContext* Gdi::Dc(HDC dc) const {
  for (const LiveDc& live : dcs_)
    if (live.handle == dc) return &live.dc;
  return nullptr;
}

HPEN Gdi::CreatePen(int style, int /*width*/, COLORREF color) {
  // Width 0 and 1 both draw one pixel wide, which is all the program uses.
  Object pen;
  pen.kind = Object::Kind::Pen;
  pen.penStyle = style;
  pen.color = color;
  return NewObject(pen);
}

HBRUSH Gdi::CreateSolidBrush(COLORREF color) {
  Object brush;
  brush.kind = Object::Kind::Brush;
  brush.color = color;
  return NewObject(brush);
}

HFONT Gdi::CreateFont(const LogicalFont& font) {
  Object object;
  object.kind = Object::Kind::Font;
  object.font = font;
  return NewObject(object);
}

void Gdi::RegisterBitmap(std::string name, Surface pixels) {
  BitmapResource& resource = bitmapResources_[std::move(name)];
  resource.width = pixels.width;
  resource.height = pixels.height;
  resource.make = nullptr;
  resource.pixels = std::make_shared<Surface>(std::move(pixels));
}

void Gdi::RegisterBitmap(std::string name, int width, int height, std::function<Surface()> make) {
  BitmapResource& resource = bitmapResources_[std::move(name)];
  resource.width = width;
  resource.height = height;
  resource.make = std::move(make);
  resource.pixels.reset();
}

HBITMAP Gdi::LoadBitmap(std::string_view name) {
  auto it = bitmapResources_.find(name);
  if (it == bitmapResources_.end()) return 0;
  Object bitmap;
  bitmap.kind = Object::Kind::Bitmap;
  bitmap.name = std::string(name);
  // The resource's pixels, made when first needed and copied only if
  // drawn into.
  bitmap.resource = &it->second;
  return NewObject(std::move(bitmap));
}

HGDIOBJ Gdi::GetStockObject(int index) const {
  if (index < 0 || index > SYSTEM_FONT) return 0;
  return stock_[index];
}

BOOL Gdi::DeleteObject(HGDIOBJ object) {
  const Object* found = Find(object);
  if (!found || found->stock) return FALSE;
  // An object selected into a context is not deleted, as on Windows.
  for (const auto& [handle, dc] : dcs_) {
    if (dc.pen == object || dc.brush == object || dc.font == object || dc.bitmap == object)
      return FALSE;
  }
  objects_.erase(object);
  return TRUE;
}

BOOL Gdi::UnrealizeObject(HGDIOBJ object) {
  return Find(object) ? TRUE : FALSE;
}

std::optional<BITMAP> Gdi::GetObject(HBITMAP bitmap) const {
  const Object* found = Find(bitmap);
  if (!found || found->kind != Object::Kind::Bitmap) return std::nullopt;
  if (found->bitmap) return BITMAP{found->bitmap->width, found->bitmap->height};
  if (found->resource) return BITMAP{found->resource->width, found->resource->height};
  return BITMAP{};
}

HDC Gdi::CreateWindowDC(WindowTarget target) {
  DeviceContext dc;
  dc.window = std::move(target);
  dc.pen = stock_[BLACK_PEN];
  dc.brush = stock_[WHITE_BRUSH];
  dc.font = stock_[SYSTEM_FONT];
  return AddDc(std::move(dc));
}

void Gdi::Retarget(HDC dc, WindowTarget target) {
  if (DeviceContext* found = Dc(dc)) found->window = std::move(target);
}

HDC Gdi::CreateCompatibleDC(HDC /*dc*/) {
  DeviceContext dc;
  dc.pen = stock_[BLACK_PEN];
  dc.brush = stock_[WHITE_BRUSH];
  dc.font = stock_[SYSTEM_FONT];
  dc.bitmap = defaultBitmap_;
  return AddDc(std::move(dc));
}

BOOL Gdi::DeleteDC(HDC dc) {
  auto it = std::find_if(dcs_.begin(), dcs_.end(),
                         [dc](const LiveDc& live) { return live.handle == dc; });
  if (it == dcs_.end()) return FALSE;
  dcs_.erase(it);
  return TRUE;
}

HGDIOBJ Gdi::SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* context = Dc(dc);
  const Object* found = Find(object);
  if (!context || !found) return 0;
  HGDIOBJ* slot = nullptr;
  switch (found->kind) {
    case Object::Kind::Pen:
      slot = &context->pen;
      break;
    case Object::Kind::Brush:
      slot = &context->brush;
      break;
    case Object::Kind::Font:
      slot = &context->font;
      break;
    case Object::Kind::Bitmap:
      // Only memory contexts take bitmaps.
      if (context->window) return 0;
      slot = &context->bitmap;
      break;
  }
  return std::exchange(*slot, object);
}

COLORREF Gdi::SetTextColor(HDC dc, COLORREF color) {
  DeviceContext* context = Dc(dc);
  return context ? std::exchange(context->textColor, color) : 0;
}

COLORREF Gdi::SetBkColor(HDC dc, COLORREF color) {
  DeviceContext* context = Dc(dc);
  return context ? std::exchange(context->bkColor, color) : 0;
}

COLORREF Gdi::GetTextColor(HDC dc) const {
  const DeviceContext* context = Dc(dc);
  return context ? context->textColor : 0;
}

COLORREF Gdi::GetBkColor(HDC dc) const {
  const DeviceContext* context = Dc(dc);
  return context ? context->bkColor : 0;
}

POINT Gdi::SetBrushOrg(HDC dc, int x, int y) {
  DeviceContext* context = Dc(dc);
  return context ? std::exchange(context->brushOrg, POINT{x, y}) : POINT{};
}

HFONT Gdi::CurrentFont(HDC dc) const {
  const DeviceContext* context = Dc(dc);
  return context ? context->font : 0;
}

POINT Gdi::MoveTo(HDC dc, int x, int y) {
  DeviceContext* context = Dc(dc);
  return context ? std::exchange(context->position, POINT{x, y}) : POINT{};
}

void Gdi::Plot(DeviceContext& dc, int x, int y, COLORREF color) {
  Surface* surface = nullptr;
  if (dc.window) {
    const WindowTarget& target = *dc.window;
    surface = target.surface;
    x += target.origin.x;
    y += target.origin.y;
    if (!target.clip.Contains({x, y})) return;
    for (const RECT& excluded : target.excluded)
      if (excluded.Contains({x, y})) return;
  } else if (Object* bitmap = Find(dc.bitmap)) {
    surface = &bitmap->OwnBitmap();
  }
  if (!surface || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return;
  COLORREF& pixel =
      surface->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->width) +
                      static_cast<std::size_t>(x)];
  if (pixel == color) return;
  pixel = color;
  if (dc.window) Extend(changed_, {x, y, x + 1, y + 1});
}

void Gdi::MarkChanged(const DeviceContext& dc) {
  const RECT changed = std::exchange(changed_, RECT{});
  if (dc.window && dc.window->surface) dc.window->surface->MarkChanged(changed);
}

bool Gdi::MayPlot(const DeviceContext& dc) {
  if (!dc.window) return true;
  const WindowTarget& target = *dc.window;
  const RECT& clip = target.clip;
  return target.surface && target.surface->width > 0 && target.surface->height > 0 &&
         clip.left < clip.right && clip.top < clip.bottom;
}

void Gdi::Record(const DeviceContext& dc, DrawnItem item) {
  if (!dc.window || !recording_) return;
  item.window = dc.window->window;
  if (drawn_.capacity() == 0) drawn_.reserve(kDrawnAtFirst);
  drawn_.push_back(std::move(item));
}

BOOL Gdi::LineTo(HDC dc, int x, int y) {
  DeviceContext* context = Dc(dc);
  if (!context) return FALSE;
  POINT from = context->position;
  context->position = {x, y};
  const Object* pen = Find(context->pen);
  if (!pen || pen->penStyle == PS_NULL) return TRUE;
  // Bresenham from the current position, the end point left out.
  int dx = std::abs(x - from.x);
  int dy = -std::abs(y - from.y);
  int sx = from.x < x ? 1 : -1;
  int sy = from.y < y ? 1 : -1;
  int error = dx + dy;
  int px = from.x;
  int py = from.y;
  while (MayPlot(*context) && (px != x || py != y)) {
    Plot(*context, px, py, pen->color);
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      px += sx;
    }
    if (twice <= dx) {
      error += dx;
      py += sy;
    }
  }
  MarkChanged(*context);
  if (context->window) {
    DrawnItem item;
    item.kind = DrawnItem::Kind::Line;
    item.from = from;
    item.to = {x, y};
    item.color = pen->color;
    Record(*context, std::move(item));
  }
  return TRUE;
}

int Gdi::FillRect(HDC dc, const RECT& rect, HBRUSH brush) {
  DeviceContext* context = Dc(dc);
  const Object* found = Find(brush);
  if (!context || !found || found->kind != Object::Kind::Brush) return FALSE;
  if (found->penStyle == PS_NULL) return TRUE;
  if (context->window && context->window->surface) {
    // Row by row within the clip, each row in the spans that no excluded
    // child covers: a window with many children fills as fast as one
    // without.
    const WindowTarget& target = *context->window;
    Surface& surface = *target.surface;
    int left = std::max({rect.left + target.origin.x, target.clip.left, 0});
    int right = std::min({rect.right + target.origin.x, target.clip.right, surface.width});
    int top = std::max({rect.top + target.origin.y, target.clip.top, 0});
    int bottom = std::min({rect.bottom + target.origin.y, target.clip.bottom, surface.height});
    std::vector<std::pair<int, int>> covered;
    // Only pixels that were another colour change what shows.
    auto fill = [&](auto from, auto to, int y) {
      const auto first = std::find_if(from, to, [&](COLORREF c) { return c != found->color; });
      if (first == to) return;
      const auto last =
          std::find_if(std::make_reverse_iterator(to), std::make_reverse_iterator(first),
                       [&](COLORREF c) { return c != found->color; })
              .base();
      const auto row = surface.pixels.begin() + static_cast<std::ptrdiff_t>(y) * surface.width;
      Extend(changed_, {static_cast<int>(first - row), y, static_cast<int>(last - row), y + 1});
      std::fill(first, last, found->color);
    };
    for (int y = top; y < bottom && left < right; ++y) {
      covered.clear();
      for (const RECT& excluded : target.excluded) {
        if (excluded.top <= y && y < excluded.bottom && excluded.left < right &&
            excluded.right > left)
          covered.emplace_back(std::max(excluded.left, left), std::min(excluded.right, right));
      }
      std::sort(covered.begin(), covered.end());
      auto row = surface.pixels.begin() + static_cast<std::ptrdiff_t>(y) * surface.width;
      int x = left;
      for (const auto& [from, to] : covered) {
        if (from > x) fill(row + x, row + from, y);
        x = std::max(x, to);
      }
      if (x < right) fill(row + x, row + right, y);
    }
  } else if (MayPlot(*context)) {
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) Plot(*context, x, y, found->color);
  }
  MarkChanged(*context);
  DrawnItem item;
  item.kind = DrawnItem::Kind::Fill;
  item.rect = rect;
  item.color = found->color;
  Record(*context, std::move(item));
  return TRUE;
}

BOOL Gdi::TextOut(HDC dc, int x, int y, std::string_view text) {
  DeviceContext* context = Dc(dc);
  if (!context) return FALSE;
  DrawnItem item;
  item.kind = DrawnItem::Kind::Text;
  item.from = {x, y};
  item.color = context->textColor;
  item.back = context->bkColor;
  item.text = std::string(text);
  if (const Object* font = Find(context->font)) item.font = font->font.faceName;
  Record(*context, std::move(item));
  return TRUE;
}

BOOL Gdi::BitBlt(HDC dest, int x, int y, int cx, int cy, HDC source, int sx, int sy, uint32_t rop) {
  DeviceContext* to = Dc(dest);
  DeviceContext* from = Dc(source);
  if (!to || !from || rop != SRCCOPY) return FALSE;
  Object* bitmap = from->window ? nullptr : Find(from->bitmap);
  if (!bitmap || (!bitmap->bitmap && !bitmap->resource)) return FALSE;
  // The bitmap's pixels are looked at (and made) only where some can land.
  if (MayPlot(*to)) {
    const Surface& pixels = *bitmap->Pixels();
    for (int row = 0; row < cy && MayPlot(*to); ++row) {
      for (int column = 0; column < cx; ++column) {
        std::optional<COLORREF> pixel = pixels.At(sx + column, sy + row);
        if (pixel) Plot(*to, x + column, y + row, *pixel);
      }
    }
  }
  MarkChanged(*to);
  DrawnItem item;
  item.kind = DrawnItem::Kind::Bitmap;
  item.from = {x, y};
  item.rect = {x, y, x + cx, y + cy};
  item.text = bitmap->name;
  Record(*to, std::move(item));
  return TRUE;
}

std::optional<COLORREF> Gdi::ColorOf(HGDIOBJ object) const {
  const Object* found = Find(object);
  if (!found || (found->kind != Object::Kind::Pen && found->kind != Object::Kind::Brush))
    return std::nullopt;
  return found->color;
}

std::optional<LogicalFont> Gdi::FontOf(HFONT font) const {
  const Object* found = Find(font);
  if (!found || found->kind != Object::Kind::Font) return std::nullopt;
  return found->font;
}

std::vector<DrawnItem> Gdi::TakeDrawn() {
  return std::exchange(drawn_, {});
}

void Gdi::ClearDrawn() {
  drawn_.clear();
}

}  // namespace corvane
