/*
 * Lays out and paints a window's menu bar and its open popup from the window layer's menu, and
 * turns mouse presses and moves into item indices for callbacks. Neither widget decides what is
 * open or highlighted: ShowState reads that from the menu mode, places or hides the popup and asks
 * for a repaint, so it has to run after the mode changes. Item rectangles are not stored but
 * worked out anew from the current font and items, and painting and hit testing share them, so
 * what is drawn and what is hit agree.
 */
#include "ui/qt/MenuWidgets.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "ui/qt/ModelWidgets.h"
#include "ui/qt/QtCodePage.h"
#include "ui/window/WindowSystem.h"

namespace corvane {
namespace {

// Windows 3.1's default desktop: the menu white with black text, the
// highlight navy with white text, grayed text grey.
const QColor kMenuColor(255, 255, 255);
const QColor kMenuText(0, 0, 0);
const QColor kHighlight(0, 0, 128);
const QColor kHighlightText(255, 255, 255);
const QColor kGrayText(128, 128, 128);

// Room on either side of a bar item's text, and on a popup item's left
// (where a check mark would go) and right.
constexpr int kBarPadding = 7;
constexpr int kPopupLeft = 16;
constexpr int kPopupRight = 16;
constexpr int kSeparatorHeight = 9;

void DrawMenuText(QPainter& painter, const QRect& rect, const std::string& text, QColor color,
                  int left) {
  int underlined = -1;
  const QString shown = MenuText(text, &underlined);
  const QFontMetrics metrics = painter.fontMetrics();
  const int x = rect.left() + left;
  // Centres the line of text in the rectangle: in one 20 pixels high, a font of height 14 and
  // ascent 11 has its baseline 3 + 11 = 14 below the top.
  const int baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
  painter.setPen(color);
  painter.drawText(QPoint(x, baseline), shown);
  if (underlined >= 0) {
    const int from = x + metrics.horizontalAdvance(shown.left(underlined));
    const int width = metrics.horizontalAdvance(shown.mid(underlined, 1));
    painter.drawLine(from, baseline + 1, from + width - 1, baseline + 1);
  }
}

int ItemHeight(const QFontMetrics& metrics) {
  return metrics.height() + 2;
}

}  // namespace

// Drops each '&' that has a character after it and keeps that character, so "E&xit" gives "Exit"
// with 1 underlined, and "A&&B" gives "A&B" with none. Only the first mnemonic counts, and a lone
// '&' at the end stays. The position counts bytes before the conversion, while DrawMenuText uses
// it as an index into the converted string, so the two match only while each byte becomes one
// QString unit.
QString MenuText(const std::string& text, int* underlined) {
  std::string shown;
  *underlined = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && *underlined < 0) *underlined = static_cast<int>(shown.size());
    }
    shown.push_back(text[i]);
  }
  return FromCodePage(shown);
}

MenuBarWidget::MenuBarWidget(WindowSystem& windows, HWND window, Callbacks callbacks,
                             QWidget* parent)
    : QWidget(parent), windows_(windows), window_(window), callbacks_(std::move(callbacks)) {
  // Qt does not erase the background of such a widget, so paintEvent must fill the whole rectangle
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  // Uses the member callbacks_, since the parameter has already been moved from. The popup gets
  // the bar's parent, not the bar, because a child would be clipped to the bar's height.
  popup_ = new MenuPopupWidget(windows, callbacks_.clickItem, callbacks_.pointItem, parent);
  popup_->hide();
  setMouseTracking(true);
}

std::vector<QRect> MenuBarWidget::ItemRects() const {
  std::vector<QRect> rects;
  const Menu* menu = windows_.GetMenu(window_);
  if (!menu) return rects;
  const QFontMetrics metrics(font());
  const int height = this->height() - 1;  // above the line under the bar
  int x = 0;
  // Stays at the item count when no item has MF_HELP, and then the second loop moves nothing.
  std::size_t help = menu->items.size();
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    if ((menu->items[i].flags & MF_HELP) && help == menu->items.size()) help = i;
    int underlined = 0;
    const int width =
        metrics.horizontalAdvance(MenuText(menu->items[i].text, &underlined)) + 2 * kBarPadding;
    rects.emplace_back(x, 0, width, height);
    x += width;
  }
  // The help item and those after it at the right end.
  int right = this->width();
  // Goes from the last item back to the help item, each placed against the one to its right: in a
  // bar 300 wide, a last item 45 wide starts at 255, and one 50 wide before it at 205.
  for (std::size_t i = menu->items.size(); i-- > help;) {
    rects[i].moveLeft(right - rects[i].width());
    right = rects[i].left();
  }
  return rects;
}

void MenuBarWidget::ShowState() {
  update();
  const MenuMode& mode = windows_.menuMode();
  // A menu mode that belongs to another window counts as no popup here, which hides this one.
  const MenuItem* popup = mode.state().window == window_ ? mode.OpenPopup() : nullptr;
  if (!popup) return popup_->Show(nullptr, -1, {});
  const std::vector<QRect> rects = ItemRects();
  const QRect& title = rects[static_cast<std::size_t>(mode.state().bar)];
  // Must come before Show, which measures the items with the popup's own font.
  popup_->setFont(font());
  // Bar and popup share a parent, so mapToParent gives the popup's coordinates; height() - 1 lays
  // its top border over the line under the bar.
  popup_->Show(popup, mode.state().item, mapToParent(QPoint(title.left(), height() - 1)));
}

void MenuBarWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kMenuColor);
  // The line between the bar and the client area.
  painter.setPen(Qt::black);
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  const Menu* menu = windows_.GetMenu(window_);
  if (!menu) return;
  const MenuMode& mode = windows_.menuMode();
  const int highlighted = mode.state().window == window_ ? mode.state().bar : -1;
  const std::vector<QRect> rects = ItemRects();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const MenuItem& item = menu->items[i];
    const bool lit = static_cast<int>(i) == highlighted;
    if (lit) painter.fillRect(rects[i], kHighlight);
    const bool grayed = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    DrawMenuText(painter, rects[i], item.text,
                 grayed ? kGrayText : (lit ? kHighlightText : kMenuText), kBarPadding);
  }
}

// Gives -1 between the left items and the help item, and on the line under the bar, which the
// rectangles leave out.
int MenuBarWidget::ItemAt(QPoint point) const {
  const std::vector<QRect> rects = ItemRects();
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (rects[i].contains(point)) return static_cast<int>(i);
  return -1;
}

void MenuBarWidget::mousePressEvent(QMouseEvent* event) {
  const int item = ItemAt(event->position().toPoint());
  if (item >= 0 && callbacks_.clickBar) callbacks_.clickBar(item);
}

void MenuBarWidget::mouseMoveEvent(QMouseEvent* event) {
  const MenuMode& mode = windows_.menuMode();
  const int item = ItemAt(event->position().toPoint());
  // Reports only while a popup is open and the mouse is on another item than the current one, so
  // moving within a title does not call back repeatedly.
  if (item >= 0 && mode.state().window == window_ && mode.state().open &&
      item != mode.state().bar && callbacks_.pointBar)
    callbacks_.pointBar(item);
}

MenuPopupWidget::MenuPopupWidget(WindowSystem& windows, std::function<void(int)> clickItem,
                                 std::function<void(int)> pointItem, QWidget* parent)
    : QWidget(parent),
      windows_(windows),
      clickItem_(std::move(clickItem)),
      pointItem_(std::move(pointItem)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
}

std::vector<QRect> MenuPopupWidget::ItemRects() const {
  std::vector<QRect> rects;
  if (!popup_) return rects;
  const QFontMetrics metrics(font());
  // Starts below the top border; with a font height of 14, an item, a separator and an item lie at
  // 1, 17 and 26 and end at 42, which with the bottom border makes the 43 that Show computes.
  int y = 1;
  for (const MenuItem& item : popup_->items) {
    const int height = IsSeparator(item) ? kSeparatorHeight : ItemHeight(metrics);
    rects.emplace_back(1, y, width() - 2, height);
    y += height;
  }
  return rects;
}

void MenuPopupWidget::Show(const MenuItem* popup, int highlighted, QPoint at) {
  // Keeps the pointer, not a copy, so the item must stay alive and in place until the next Show.
  popup_ = popup;
  highlighted_ = highlighted;
  if (!popup) {
    hide();
    return;
  }
  const QFontMetrics metrics(font());
  int width = 0;
  int height = 2;
  for (const MenuItem& item : popup->items) {
    int underlined = 0;
    width = std::max(width, metrics.horizontalAdvance(MenuText(item.text, &underlined)));
    height += IsSeparator(item) ? kSeparatorHeight : ItemHeight(metrics);
  }
  width += kPopupLeft + kPopupRight + 2;
  // Inside the window when the title lies near its right end.
  const int room = parentWidget() ? parentWidget()->width() : width;
  // Shifts the popup left as far as needed: 114 wide at 250 in a window of 300, it moves to 186.
  // One wider than the window starts at 0, so the beginnings of its texts stay visible.
  at.setX(std::max(0, std::min(at.x(), room - width)));
  setGeometry(at.x(), at.y(), width, height);
  raise();
  show();
  update();
}

void MenuPopupWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kMenuColor);
  painter.setPen(Qt::black);
  // With a one-pixel pen drawRect reaches one pixel past the given size, hence the - 1 to keep the
  // right and bottom borders inside.
  painter.drawRect(0, 0, width() - 1, height() - 1);
  if (!popup_) return;
  const std::vector<QRect> rects = ItemRects();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const MenuItem& item = popup_->items[i];
    if (IsSeparator(item)) {
      painter.setPen(Qt::black);
      const int y = rects[i].center().y();
      painter.drawLine(rects[i].left(), y, rects[i].right(), y);
      continue;
    }
    const bool lit = static_cast<int>(i) == highlighted_;
    if (lit) painter.fillRect(rects[i], kHighlight);
    // Gray wins over the highlight's white, so a disabled item can be highlighted but its text
    // stays gray.
    const bool grayed = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    DrawMenuText(painter, rects[i], item.text,
                 grayed ? kGrayText : (lit ? kHighlightText : kMenuText), kPopupLeft - 1);
  }
}

int MenuPopupWidget::ItemAt(QPoint point) const {
  const std::vector<QRect> rects = ItemRects();
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (rects[i].contains(point)) return static_cast<int>(i);
  return -1;
}

// Separators and grayed items are reported as well, so the callback has to expect their indices.
void MenuPopupWidget::mousePressEvent(QMouseEvent* event) {
  const int item = ItemAt(event->position().toPoint());
  if (item >= 0 && clickItem_) clickItem_(item);
}

void MenuPopupWidget::mouseMoveEvent(QMouseEvent* event) {
  const int item = ItemAt(event->position().toPoint());
  if (item >= 0 && item != highlighted_ && popup_ &&
      !IsSeparator(popup_->items[static_cast<std::size_t>(item)]) && pointItem_)
    pointItem_(item);
}

}  // namespace corvane
