#include "ui/qt/QtFonts.h"

#include <QFontMetrics>
#include <cstdlib>

#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr const char* kSansFamily = "DejaVu Sans Condensed";
constexpr const char* kSerifFamily = "DejaVu Serif";
// Pixel sizes that give the units of Windows 3.1 on VGA: 8 by 16 for the
// system font, 6 by 13 for 8-point "MS Sans Serif".
constexpr int kSystemPixels = 14;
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
  return Sized(kSansFamily, kSystemPixels, false);
}

QFont DialogFont(std::string_view faceName, int pointSize) {
  const char* family = EqualsIgnoringCase(faceName, "MS Serif") ? kSerifFamily : kSansFamily;
  return Sized(family, kDialogBasePixels + pointSize * kDialogPixelsPerPoint, false);
}

QFont LogicalFontToQt(const LogicalFont& font) {
  if (EqualsIgnoringCase(font.faceName, "System")) return SystemFont();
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
