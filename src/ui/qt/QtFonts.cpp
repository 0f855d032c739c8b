#include "ui/qt/QtFonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <cstdlib>

#include "platform/text/AsciiCase.h"
#include "ui/window/Dialog.h"

namespace corvane {
namespace {

// The system font: 14 pixels of DejaVu Sans Condensed give 8 by 16; plain
// DejaVu Sans is wider, and 13 pixels of it give 8 by 15.
constexpr FontFace kSystemFaces[] = {
    {"DejaVu Sans", QFont::SemiCondensed, "Condensed", 14, QFont::SansSerif},
    {"DejaVu Sans", QFont::Unstretched, "Book", 13, QFont::SansSerif},
};
// 8-point "MS Sans Serif": the sizes at which every text of the templates
// fits its control (Nimbus Sans 6 by 14, DejaVu Sans Condensed 6 by 11,
// DejaVu Sans 6 by 10).
constexpr FontFace kDialogFaces[] = {
    {"Nimbus Sans", QFont::Unstretched, "Regular", 10, QFont::SansSerif},
    {"DejaVu Sans", QFont::SemiCondensed, "Condensed", 10, QFont::SansSerif},
    {"DejaVu Sans", QFont::Unstretched, "Book", 9, QFont::SansSerif},
};
constexpr FontFace kSerifFace = {"DejaVu Serif", QFont::Unstretched, "Book", 11, QFont::Serif};

constexpr int kTemplatePoints = 8;  // the size the dialog faces' pixels are for

// Qt names a family that several foundries have "Family [foundry]".
QString WithoutFoundry(QString family) {
  const qsizetype bracket = family.indexOf(QLatin1String(" ["));
  if (bracket >= 0) family.truncate(bracket);
  return family;
}

}  // namespace

const FontFace& FirstInstalled(std::span<const FontFace> faces) {
  for (const FontFace& face : faces)
    if (ShowsInFace(FontOfFace(face, face.pixels), face)) return face;
  return faces.back();
}

QFont FontOfFace(const FontFace& face, int pixels, bool bold) {
  QFont font(QString::fromLatin1(face.family));
  font.setStretch(face.stretch);
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setStyleHint(face.hint);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

bool ShowsInFace(const QFont& font, const FontFace& face) {
  const QFontInfo info(font);
  const QString family = WithoutFoundry(info.family());
  return family.compare(QLatin1String(face.family), Qt::CaseInsensitive) == 0 &&
         info.styleName() == QLatin1String(face.styleName);
}

const FontFace& SystemFace() {
  static const FontFace& face = FirstInstalled(kSystemFaces);
  return face;
}

const FontFace& DialogFace() {
  static const FontFace& face = FirstInstalled(kDialogFaces);
  return face;
}

QFont SystemFont() {
  return FontOfFace(SystemFace(), SystemFace().pixels);
}

QFont DialogFont(std::string_view faceName, int pointSize) {
  if (EqualsIgnoringCase(faceName, "System")) return SystemFont();
  const FontFace& face = EqualsIgnoringCase(faceName, "MS Serif") ? kSerifFace : DialogFace();
  return FontOfFace(face, (face.pixels * pointSize + kTemplatePoints / 2) / kTemplatePoints);
}

QFont LogicalFontToQt(const LogicalFont& font) {
  if (EqualsIgnoringCase(font.faceName, "System")) return SystemFont();
  const FontFace& face = EqualsIgnoringCase(font.faceName, "MS Serif")        ? kSerifFace
                         : EqualsIgnoringCase(font.faceName, "MS Sans Serif") ? DialogFace()
                                                                              : SystemFace();
  // A negative height is the character height in pixels, a positive one the
  // cell height; 0 is the default size.
  int pixels = font.height == 0 ? SystemFace().pixels : std::abs(font.height);
  return FontOfFace(face, pixels, font.weight >= 700);
}

DialogUnits MeasureUnits(const QFont& font) {
  QFontMetrics metrics(font);
  const int letters =
      metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return {(letters / 26 + 1) / 2, metrics.height()};
}

QFont WindowFont(const WindowSystem& windows, HWND window) {
  if (auto* dialog = windows.ModelOf<DialogModel>(windows.TopLevelOf(window)))
    return DialogFont(dialog->faceName(), dialog->pointSize());
  return SystemFont();
}

QFont PaintedFont(const WindowSystem& windows, HWND window, const LogicalFont& font) {
  return EqualsIgnoringCase(font.faceName, "System") ? WindowFont(windows, window)
                                                     : LogicalFontToQt(font);
}

}  // namespace corvane
