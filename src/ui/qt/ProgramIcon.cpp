#include "ui/qt/ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

namespace corvane {

QIcon ProgramIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(QColor(192, 192, 192));
  QPainter painter(&pixmap);
  // A raised frame, white on the left and top, grey on the right and bottom.
  painter.setPen(Qt::white);
  painter.drawLine(0, 0, 31, 0);
  painter.drawLine(0, 0, 0, 31);
  painter.setPen(QColor(128, 128, 128));
  painter.drawLine(31, 1, 31, 31);
  painter.drawLine(1, 31, 31, 31);
  // Three folders joined by the path that runs through them.
  const QColor folder(255, 255, 0);
  painter.setPen(Qt::black);
  for (int i = 0; i < 3; ++i) {
    const int x = 4 + i * 9;
    const int y = 6 + i * 7;
    painter.setBrush(folder);
    painter.drawRect(x, y, 7, 5);
    painter.drawLine(x, y - 1, x + 3, y - 1);
  }
  painter.setPen(QPen(QColor(0, 0, 255), 2));
  painter.drawLine(8, 12, 13, 19);
  painter.drawLine(17, 19, 22, 26);
  return QIcon(pixmap);
}

}  // namespace corvane
