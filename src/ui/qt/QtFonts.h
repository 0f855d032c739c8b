#pragma once
// The fonts the window shows, from Debian's font packages that
// scripts/install-deps.sh installs:
// - the system font (the main window, message boxes): DejaVu Sans in its
//   condensed face (fonts-dejavu-extra), 14 pixels: 8 by 16, as Windows'
//   system font on VGA;
// - 8-point "MS Sans Serif" (every dialog template): Nimbus Sans
//   (fonts-urw-base35), a face of the same design, 10 pixels: 6 by 14,
//   where DejaVu is too wide for the template's controls at any size
//   whose line is 13 pixels high;
// - "MS Serif" (the status figures): DejaVu Serif (fonts-dejavu-core).
// Each is asked for by its family and stretch as Qt's font database knows
// them; where its package is missing, the next face of its list is taken,
// at a size that keeps the texts inside their controls, plain DejaVu Sans
// of fonts-dejavu-core last.
//
// Dialog base units are measured from the very font the widgets draw with,
// as Windows measures a font: the average width of the 52 letters, rounded,
// and the height of a line. The layout follows what is measured.

#include <QFont>
#include <span>
#include <string_view>

#include "ui/window/Gdi.h"
#include "ui/window/Screen.h"

namespace corvane {

class WindowSystem;

// A face of a font package as Qt's font database knows it.
struct FontFace {
  const char* family;
  QFont::Stretch stretch;
  const char* styleName;  // its upright regular style, as QFontInfo names it
  int pixels;             // the size of the font it stands in for
  QFont::StyleHint hint;  // what to take when the family is missing
};

// The first of the faces that is installed, else the last.
const FontFace& FirstInstalled(std::span<const FontFace> faces);
// The face at a size in pixels.
QFont FontOfFace(const FontFace& face, int pixels, bool bold = false);
// Whether the font shows in that face: its family (without the foundry Qt
// adds where several have it) and its style.
bool ShowsInFace(const QFont& font, const FontFace& face);

// The faces taken for the system font and for 8-point "MS Sans Serif".
const FontFace& SystemFace();
const FontFace& DialogFace();

// The system font (the main window's children and its message boxes).
QFont SystemFont();
// The font of a dialog template ("MS Sans Serif", 8 points; "System" is
// the system font).
QFont DialogFont(std::string_view faceName, int pointSize);
// A font the program made with CreateFont (the status bar's two fonts).
QFont LogicalFontToQt(const LogicalFont& font);
// The units of a font: x the average character width, y the line height.
DialogUnits MeasureUnits(const QFont& font);
// The font a model window's widget draws with: the font of its dialog's
// template inside a dialog, else the system font.
QFont WindowFont(const WindowSystem& windows, HWND window);
// The font a static control painted with: the one the program selected
// into its device context, or the window's own where that is the system
// font every device context starts with.
QFont PaintedFont(const WindowSystem& windows, HWND window, const LogicalFont& font);

}  // namespace corvane
