#include "ui/main/StatusLogo.h"

#include <array>

namespace corvane {
namespace {

constexpr COLORREF kGround = RGB(192, 192, 192);
constexpr COLORREF kInk = RGB(0, 0, 128);
constexpr COLORREF kShadow = RGB(255, 255, 255);

// The 16 colours of VGA, in their usual order.
constexpr std::array<COLORREF, 16> kVgaColors = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// "CORVANE" in a 5 by 7 face, one row a string.
constexpr std::array<std::array<const char*, 7>, 7> kLetters = {{
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."},  // C
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // O
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  // R
    {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // A
    {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"},  // N
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},  // E
}};

void Put(Surface& surface, int x, int y, COLORREF color) {
  if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return;
  surface.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width) +
                 static_cast<std::size_t>(x)] = color;
}

}  // namespace

Surface MakeStatusLogo() {
  Surface logo;
  logo.Resize(kStatusLogoWidth, kStatusLogoHeight, kGround);
  // The letters twice their size, with a white shadow below and right.
  int x = 2;
  for (const auto& letter : kLetters) {
    for (int row = 0; row < 7; ++row) {
      for (int column = 0; column < 5; ++column) {
        if (letter[static_cast<std::size_t>(row)][column] != '#') continue;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            Put(logo, x + 2 * column + dx + 1, 2 * row + dy + 1, kShadow);
          }
        }
      }
    }
    for (int row = 0; row < 7; ++row) {
      for (int column = 0; column < 5; ++column) {
        if (letter[static_cast<std::size_t>(row)][column] != '#') continue;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) Put(logo, x + 2 * column + dx, 2 * row + dy, kInk);
      }
    }
    x += 12;
  }
  // The sixteen colours as a strip of squares.
  x = 92;
  for (COLORREF color : kVgaColors) {
    for (int y = 3; y < 12; ++y)
      for (int dx = 0; dx < 4; ++dx) Put(logo, x + dx, y, color);
    x += 5;
  }
  return logo;
}

}  // namespace corvane
