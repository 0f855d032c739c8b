#pragma once
// The controls as Windows 3.1 draws them, on the application's style (which
// still lays out what is not drawn here): push buttons with a black frame
// whose corner pixels are left out, a white and dark grey bevel and a light
// grey face (the default button's frame two pixels thick; pressed, a dark
// grey line top and left and the text one pixel down and right; the focus a
// dotted rectangle round the text); check boxes of 13 pixels with a black
// frame and an X, radio buttons a 12-pixel circle with a black dot, the
// text 3 pixels after them, which leaves the dialog templates' texts the
// room they have on Windows; group boxes a one-pixel frame with the caption
// on its top line, the line broken behind it; edit fields a black frame on
// white; scroll bars with arrow boxes, a plain thumb and a light grey track.
// Nothing is drawn with a gradient or a rounded corner.
//
// It also draws the menu bar's extension arrow itself: the style's own is
// an image file, and reading it makes Qt load every image format plugin
// (and their libraries) at the start of every window.

#include <QProxyStyle>

namespace corvane {

// Windows 3.1's default system colours, as the style draws with them.
namespace Win31Colors {
inline const QColor kButtonFace{192, 192, 192};
inline const QColor kButtonShadow{128, 128, 128};
inline const QColor kButtonHighlight{255, 255, 255};
inline const QColor kWindowFrame{0, 0, 0};
inline const QColor kWindow{255, 255, 255};
inline const QColor kGrayText{128, 128, 128};
inline const QColor kScrollBar{192, 192, 192};
}  // namespace Win31Colors

class ControlStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                       SubControl subControl, const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                const QWidget* widget = nullptr,
                QStyleHintReturn* returned = nullptr) const override;
};

// Puts a ControlStyle over the application's style, once: call it before
// the palette is set, since a change of style resets the palette.
void UseControlStyle();

}  // namespace corvane
