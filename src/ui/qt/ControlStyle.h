#pragma once
// The check boxes and radio buttons of Windows 3.1 on the application's
// style: a 13-pixel box or circle with the text 3 pixels after it, which
// leaves the dialog templates' texts the room they have on Windows (Fusion
// takes 20 pixels for box and gap). It also draws the menu bar's
// extension arrow itself: the style's own is an image file, and reading
// it makes Qt load every image format plugin (and their libraries) at the
// start of every window.

#include <QProxyStyle>

namespace corvane {

class ControlStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

// Puts a ControlStyle over the application's style, once: call it before
// the palette is set, since a change of style resets the palette.
void UseControlStyle();

}  // namespace corvane
