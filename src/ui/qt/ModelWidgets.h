#pragma once
// The widgets that stand for the model's own windows: a top-level window
// (its menu bar and its client area) and the client area, which paints the
// pixels the model drew there (the background, the 3-D frames, the logo).
// They hold no behaviour: what the user does to them goes back to the
// front end as a callback, which turns it into the model's messages.

#include <QImage>
#include <QWidget>
#include <functional>

#include "ui/window/WindowTypes.h"

namespace corvane {

class WindowSystem;
class MenuBarWidget;

// The client area of a top-level window: the model's pixel surface.
class ClientArea final : public QWidget {
 public:
  ClientArea(WindowSystem& windows, HWND window, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  WindowSystem& windows_;
  HWND window_;
};

class TopLevelWidget final : public QWidget {
 public:
  struct Callbacks {
    std::function<void(HWND, bool)> activation;  // true: became active
    std::function<void(HWND)> close;             // the frame's close
  };

  TopLevelWidget(WindowSystem& windows, HWND window, Callbacks callbacks);

  HWND window() const { return window_; }
  ClientArea* client() const { return client_; }
  MenuBarWidget* menuBar() const { return menuBar_; }
  // Menu bar (SM_CYMENU high) and client area sized to the model's client
  // rectangle, the whole placed where the model has the window: its menu
  // bar's and client area's screen position, which a window manager frames.
  void Relayout();
  void SetMenuBar(MenuBarWidget* menuBar);
  // The model's menu mode, shown on the bar.
  void ShowMenuState();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  WindowSystem& windows_;
  HWND window_;
  Callbacks callbacks_;
  MenuBarWidget* menuBar_ = nullptr;
  ClientArea* client_ = nullptr;
};

// The colour of a COLORREF.
QColor ToQColor(COLORREF color);

}  // namespace corvane
