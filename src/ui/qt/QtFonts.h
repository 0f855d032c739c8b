#pragma once
// The fonts the window shows, from Debian's font packages: DejaVu Sans
// Condensed stands in for the system font and for "MS Sans Serif", DejaVu
// Serif for "MS Serif". Dialog base units are measured from them as
// Windows measures a font: the average width of the 52 letters, rounded,
// and the height of a line.

#include <QFont>
#include <string_view>

#include "ui/window/Gdi.h"
#include "ui/window/Screen.h"

namespace corvane {

// The system font (the main window's children and its message boxes).
QFont SystemFont();
// The font of a dialog template ("MS Sans Serif", 8 points).
QFont DialogFont(std::string_view faceName, int pointSize);
// A font the program made with CreateFont (the status bar's two fonts).
QFont LogicalFontToQt(const LogicalFont& font);
// The units of a font: x the average character width, y the line height.
DialogUnits MeasureUnits(const QFont& font);

}  // namespace corvane
