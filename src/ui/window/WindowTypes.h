#pragma once
// The types and constants of the window layer, with the names and values of
// the 16-bit Windows API that the program's window procedures are written
// against. Handles are 16-bit, as there; an LPARAM holds the 32-bit value of
// a message (MAKELPARAM) or, for the messages that pass text, a host
// pointer to it.

#include <algorithm>
#include <cstdint>
#include <functional>

namespace corvane {

using HWND = uint16_t;
using HDC = uint16_t;
using HGDIOBJ = uint16_t;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using UINT = uint16_t;
using WPARAM = uint16_t;
using LPARAM = std::intptr_t;
using LRESULT = int32_t;
using BOOL = int;
using COLORREF = uint32_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) {
  return static_cast<uint8_t>(c & 0xFF);
}
constexpr uint8_t GetGValue(COLORREF c) {
  return static_cast<uint8_t>((c >> 8) & 0xFF);
}
constexpr uint8_t GetBValue(COLORREF c) {
  return static_cast<uint8_t>((c >> 16) & 0xFF);
}

constexpr LPARAM MAKELPARAM(uint16_t low, uint16_t high) {
  return static_cast<LPARAM>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}
constexpr uint16_t LOWORD(LPARAM value) {
  return static_cast<uint16_t>(value & 0xFFFF);
}
constexpr uint16_t HIWORD(LPARAM value) {
  return static_cast<uint16_t>((value >> 16) & 0xFFFF);
}
constexpr LRESULT MAKELRESULT(uint16_t low, uint16_t high) {
  return static_cast<LRESULT>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}

struct POINT {
  int x = 0;
  int y = 0;
  friend bool operator==(const POINT&, const POINT&) = default;
};

struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend bool operator==(const RECT&, const RECT&) = default;
};

// The area both cover; where they do not meet, an empty one (no width or
// no height) at the edge of the first.
inline RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
// A dialog procedure: TRUE when it handled the message.
using DLGPROC = std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>;

// The text of a message that passes one (WM_SETTEXT, EM_REPLACESEL,
// LB_ADDSTRING, ...): a zero-terminated string.
inline LPARAM TextParam(const char* text) {
  return reinterpret_cast<LPARAM>(text);
}
inline const char* ParamText(LPARAM lParam) {
  return reinterpret_cast<const char*>(lParam);
}
inline char* ParamBuffer(LPARAM lParam) {
  return reinterpret_cast<char*>(lParam);
}

}  // namespace corvane
