#include "ui/qt/ControlStyle.h"

#include <QApplication>

namespace corvane {
namespace {

constexpr int kIndicatorPixels = 13;
constexpr int kLabelSpacing = 3;

}  // namespace

int ControlStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                              const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return kIndicatorPixels;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
      return kLabelSpacing;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

void UseControlStyle() {
  QStyle* style = QApplication::style();
  if (dynamic_cast<ControlStyle*>(style)) return;
  // The application owns the new style, which draws with one of the
  // old one's kind.
  QApplication::setStyle(new ControlStyle(style->name()));
}

}  // namespace corvane
