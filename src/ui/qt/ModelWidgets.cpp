#include "ui/qt/ModelWidgets.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include "ui/qt/MenuWidgets.h"
#include "ui/window/WindowSystem.h"

namespace corvane {

QColor ToQColor(COLORREF color) {
  return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

ClientArea::ClientArea(WindowSystem& windows, HWND window, QWidget* parent)
    : QWidget(parent), windows_(windows), window_(window) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClientArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // At a device-pixel ratio above 1 each of the model's pixels becomes a
  // block of the screen's, never a blur.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const Surface* surface = windows_.SurfaceOf(window_);
  if (!surface || surface->width <= 0 || surface->height <= 0) {
    painter.fillRect(rect(), QColor(192, 192, 192));
    return;
  }
  // Only what the paint needs, one rectangle of its region at a time: with
  // the clip a plain rectangle and the image in the backing store's own
  // format, Qt copies the pixels straight in. Under the whole region, which
  // the children cut into pieces, it would blend them line by line on a
  // pool of threads it starts for the purpose.
  const QRect bounds(0, 0, surface->width, surface->height);
  for (const QRect& paint : event->region()) {
    const QRect area = paint & bounds;
    if (area.isEmpty()) continue;
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      const auto row = static_cast<std::size_t>(area.top()) + static_cast<std::size_t>(y);
      const COLORREF* from = &surface->pixels[row * static_cast<std::size_t>(surface->width) +
                                              static_cast<std::size_t>(area.left())];
      for (int x = 0; x < area.width(); ++x)
        line[x] = qRgb(GetRValue(from[x]), GetGValue(from[x]), GetBValue(from[x]));
    }
    painter.setClipRect(area);
    painter.drawImage(area.topLeft(), image);
  }
}

TopLevelWidget::TopLevelWidget(WindowSystem& windows, HWND window, Callbacks callbacks)
    : QWidget(nullptr), windows_(windows), window_(window), callbacks_(std::move(callbacks)) {
  client_ = new ClientArea(windows, window, this);
  Relayout();
}

void TopLevelWidget::SetMenuBar(MenuBarWidget* menuBar) {
  menuBar_ = menuBar;
  menuBar_->setParent(this);
  Relayout();
}

void TopLevelWidget::ShowMenuState() {
  if (menuBar_) menuBar_->ShowState();
}

void TopLevelWidget::Relayout() {
  RECT client = windows_.GetClientRect(window_);
  const int menuHeight = menuBar_ ? windows_.GetSystemMetrics(SM_CYMENU) : 0;
  if (menuBar_) menuBar_->setGeometry(0, 0, client.Width(), menuHeight);
  client_->setGeometry(0, menuHeight, client.Width(), client.Height());
  setFixedSize(client.Width(), client.Height() + menuHeight);
  const POINT origin = windows_.ClientToScreen(window_, {0, 0});
  setGeometry(origin.x, origin.y - menuHeight, client.Width(), client.Height() + menuHeight);
}

void TopLevelWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && callbacks_.activation)
    callbacks_.activation(window_, isActiveWindow());
  QWidget::changeEvent(event);
}

void TopLevelWidget::closeEvent(QCloseEvent* event) {
  // The model decides: its WM_CLOSE may ask, refuse or destroy the window.
  event->ignore();
  if (callbacks_.close) callbacks_.close(window_);
}

}  // namespace corvane
