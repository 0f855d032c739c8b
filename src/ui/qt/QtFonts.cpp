#include "ui/qt/QtFonts.h"

#include <QFontMetrics>
#include <cstdlib>

#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr const char* kSansFamily = "DejaVu Sans";
constexpr const char* kSerifFamily = "DejaVu Serif";
// Pixel sizes that give the VGA system font's 8 by 16 units and an
// 8-point dialog font near its 6 by 13.
constexpr int kSystemPixels = 11;
constexpr int kDialogPixelsPerPoint = 1;
constexpr int kDialogBasePixels = 3;

QFont Sized(const char* family, int pixels, bool bold) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setStyleHint(QFont::SansSerif);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

}  // namespace

QFont SystemFont() {
  return Sized(kSansFamily, kSystemPixels, true);
}

QFont DialogFont(std::string_view faceName, int pointSize) {
  const char* family = EqualsIgnoringCase(faceName, "MS Serif") ? kSerifFamily : kSansFamily;
  return Sized(family, kDialogBasePixels + pointSize * kDialogPixelsPerPoint, false);
}

QFont LogicalFontToQt(const LogicalFont& font) {
  const char* family = EqualsIgnoringCase(font.faceName, "MS Serif") ? kSerifFamily : kSansFamily;
  // A negative height is the character height in pixels, a positive one the
  // cell height; 0 is the default size.
  int pixels = font.height == 0 ? kSystemPixels : std::abs(font.height);
  return Sized(family, pixels, font.weight >= 700);
}

DialogUnits MeasureUnits(const QFont& font) {
  QFontMetrics metrics(font);
  const int letters =
      metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return {(letters / 26 + 1) / 2, metrics.height()};
}

}  // namespace corvane
