#pragma once
// The widgets of the model's edit controls and combo boxes. They draw what
// the model holds, as Windows 3.1 draws it: the lines as the model laid them
// out (wrapped where it wraps), the selection, the caret blinking at the
// system's rate while the control has the focus, the vertical scroll bar;
// a combo box's field with its button, and the list the model has dropped
// down. They hold no behaviour: the mouse goes back as the model's input.

#include <QFont>
#include <QScrollBar>
#include <QStaticText>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <unordered_map>

#include "ui/window/WindowTypes.h"

namespace corvane {

class WindowSystem;

// What a widget hands back: a mouse message at a point of the control's
// client area, and a scroll bar moved to a line.
struct ControlInput {
  std::function<void(HWND, UINT, POINT, WPARAM)> mouse;
  std::function<void(HWND, int)> scrollTo;
  std::function<void(HWND, int)> scrollAcross;
};

class EditWidget final : public QWidget {
 public:
  EditWidget(WindowSystem& windows, HWND window, ControlInput input, QWidget* parent);
  // The text the control holds.
  std::string text() const;
  // The model changed (text, selection, scroll, focus): shown anew.
  void ModelChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The wheel moves the scroll bar, three lines a notch, as the desktop's
  // wheel does elsewhere.
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Mouse(UINT message, QMouseEvent* event);
  POINT ClientOrigin() const;
  bool HasModelFocus() const;
  // A run of text laid out once in the font, for every paint that shows it
  // (a pane repaints the same lines as it scrolls, as the caret blinks, as
  // text is added below them).
  const QStaticText& LaidOut(const QString& run, const QFont& font);
  static constexpr std::size_t kMostLaidOut = 512;

  WindowSystem& windows_;
  HWND window_;
  ControlInput input_;
  QScrollBar* bar_ = nullptr;
  QScrollBar* across_ = nullptr;
  QTimer blink_;
  bool caretOn_ = true;
  int syncing_ = 0;
  QFont laidOutFont_;
  std::unordered_map<QString, QStaticText> laidOut_;
};

class ComboWidget final : public QWidget {
 public:
  ComboWidget(WindowSystem& windows, HWND window, ControlInput input, QWidget* parent);
  ~ComboWidget() override;
  void ModelChanged();
  // The list while it is dropped down (null when it is up).
  QWidget* droppedList() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class DroppedList;
  WindowSystem& windows_;
  HWND window_;
  ControlInput input_;
  DroppedList* list_ = nullptr;
};

}  // namespace corvane
