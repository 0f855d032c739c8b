#include "ui/qt/ControlStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

namespace corvane {
namespace {

constexpr int kIndicatorPixels = 13;
constexpr int kLabelSpacing = 3;

// The arrow of the menu bar's extension button, which shows the menus that
// do not fit: a black chevron, pointing right.
QIcon ExtensionArrow() {
  QPixmap pixmap(8, 8);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  for (int x : {1, 4}) {
    painter.drawLine(x, 1, x + 2, 3);
    painter.drawLine(x + 2, 4, x, 6);
  }
  return QIcon(pixmap);
}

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

QIcon ControlStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                 const QWidget* widget) const {
  if (icon == SP_ToolBarHorizontalExtensionButton) return ExtensionArrow();
  return QProxyStyle::standardIcon(icon, option, widget);
}

void UseControlStyle() {
  QStyle* style = QApplication::style();
  if (dynamic_cast<ControlStyle*>(style)) return;
  // The application owns the new style, which draws with one of the
  // old one's kind.
  QApplication::setStyle(new ControlStyle(style->name()));
}

}  // namespace corvane
