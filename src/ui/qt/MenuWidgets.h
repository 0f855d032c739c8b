#pragma once
// The menu bar of a top-level window and its open popup, drawn from the
// window layer's menu and its menu mode (MenuMode) as Windows 3.1 draws
// them: flat, black text on the menu colour, the highlighted item in the
// highlight colours, each mnemonic underlined, the bar's MF_HELP item and
// those after it at the bar's right end. They hold no keyboard behaviour:
// keys go to the model, and a click goes back as a callback; what they
// show is what the model's menu mode says.

#include <QWidget>
#include <functional>
#include <vector>

#include "ui/window/WindowTypes.h"

namespace corvane {

class WindowSystem;
struct MenuItem;

class MenuPopupWidget;

class MenuBarWidget final : public QWidget {
 public:
  struct Callbacks {
    std::function<void(int)> clickBar;   // the index of a bar item
    std::function<void(int)> clickItem;  // the index of an item of the open popup
    std::function<void(int)> pointBar;   // the mouse over a bar item
    std::function<void(int)> pointItem;  // the mouse over an item of the open popup
  };
  MenuBarWidget(WindowSystem& windows, HWND window, Callbacks callbacks, QWidget* parent);

  // The bar's item rectangles, in the bar's coordinates.
  std::vector<QRect> ItemRects() const;
  MenuPopupWidget* popup() const { return popup_; }
  // Shows the model's menu mode: the highlight, and the popup where it opens.
  void ShowState();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  int ItemAt(QPoint point) const;

  WindowSystem& windows_;
  HWND window_;
  Callbacks callbacks_;
  MenuPopupWidget* popup_ = nullptr;
};

// The open popup: a child of the top-level widget over its client area, so
// it neither takes the keyboard nor needs a window of its own.
class MenuPopupWidget final : public QWidget {
 public:
  MenuPopupWidget(WindowSystem& windows, std::function<void(int)> clickItem,
                  std::function<void(int)> pointItem, QWidget* parent);
  // Fits itself to the popup's items; null hides it.
  void Show(const MenuItem* popup, int highlighted, QPoint at);
  // The items' rectangles, in the popup's coordinates.
  std::vector<QRect> ItemRects() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  int ItemAt(QPoint point) const;

  WindowSystem& windows_;
  std::function<void(int)> clickItem_;
  std::function<void(int)> pointItem_;
  const MenuItem* popup_ = nullptr;
  int highlighted_ = -1;
};

// The menu's text without its '&', and where the underlined letter is (-1:
// none).
QString MenuText(const std::string& text, int* underlined);

}  // namespace corvane
