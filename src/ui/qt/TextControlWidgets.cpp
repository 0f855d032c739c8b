/*
 * Draws the edit control and the combo box from their models and passes the user's mouse, wheel
 * and scroll bar actions back through the callbacks in ControlInput. The widgets change no model
 * themselves: an action goes out through a callback, and what is drawn is read from the model,
 * looked up by window handle whenever it is needed, so a missing model is met with an early return
 * or an empty result. ModelChanged has to run after a change of the model, since it brings scroll
 * bars, caret and dropped list into line before the repaint. Positions are handed over in the
 * model's client pixels, so borders are taken off on the way in and added when painting.
 */
#include "ui/qt/TextControlWidgets.h"

#include <QApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "ui/qt/QtCodePage.h"
#include "ui/window/ComboBoxControl.h"
#include "ui/window/EditControl.h"
#include "ui/window/WindowConstants.h"
#include "ui/window/WindowSystem.h"

namespace corvane {
namespace {

const QColor kHighlight(0, 0, 128);
const QColor kGreyText(128, 128, 128);
const QColor kFace(192, 192, 192);
const QColor kShadow(128, 128, 128);

// A byte as the machine's code page shows it.
QChar CharOf(unsigned char byte) {
  return QChar(CodePageCharacter(ShownCodePage(), byte));
}

// Qt's buttons() is the state after the event, so the release of the left button carries no
// MK_LBUTTON, while a press or a drag does.
WPARAM KeysOf(const QMouseEvent& event) {
  WPARAM keys = 0;
  if (event.buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
  if (event.modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (event.modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

// A down arrow over a bar, as Windows 3.1 draws the combo box's button.
void DrawDropButton(QPainter& painter, const QRect& box, bool pressed) {
  painter.fillRect(box, kFace);
  painter.setPen(Qt::black);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  const QRect inner = box.adjusted(1, 1, -1, -1);
  if (pressed) {
    painter.setPen(kShadow);
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
  } else {
    painter.setPen(Qt::white);
    // The white lines stop one pixel short, which leaves the top right and bottom left corners to
    // the shadow lines.
    painter.drawLine(inner.left(), inner.top(), inner.right() - 1, inner.top());
    painter.drawLine(inner.left(), inner.top(), inner.left(), inner.bottom() - 1);
    painter.setPen(kShadow);
    painter.drawLine(inner.left(), inner.bottom(), inner.right(), inner.bottom());
    painter.drawLine(inner.right(), inner.top(), inner.right(), inner.bottom());
  }
  const int cx = inner.center().x() + (pressed ? 1 : 0);
  const int top = inner.center().y() - 3 + (pressed ? 1 : 0);
  painter.setPen(Qt::black);
  // The arrow's rows are 7, 5, 3 and 1 pixels wide; two empty rows follow before the bar at top +
  // 6. Pressed, cx and top both move by one, so arrow and bar shift together.
  for (int row = 0; row < 4; ++row)
    painter.drawLine(cx - 3 + row, top + row, cx + 3 - row, top + row);
  painter.drawLine(cx - 3, top + 6, cx + 3, top + 6);
}

}  // namespace

EditWidget::EditWidget(WindowSystem& windows, HWND window, ControlInput input, QWidget* parent)
    : QWidget(parent), windows_(windows), window_(window), input_(std::move(input)) {
  // With this attribute Qt does not clear the background, so paintEvent must fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::IBeamCursor);
  if (windows_.GetStyle(window_) & WS_VSCROLL) {
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->setCursor(Qt::ArrowCursor);
    QObject::connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
      // ModelChanged moves the bar too, and that also emits valueChanged. The syncing_ count keeps
      // such moves from going back as if the user had scrolled.
      if (syncing_ == 0 && input_.scrollTo) input_.scrollTo(window_, value);
    });
  }
  if (windows_.GetStyle(window_) & WS_HSCROLL) {
    across_ = new QScrollBar(Qt::Horizontal, this);
    across_->setFocusPolicy(Qt::NoFocus);
    across_->setCursor(Qt::ArrowCursor);
    QObject::connect(across_, &QScrollBar::valueChanged, this, [this](int value) {
      if (syncing_ == 0 && input_.scrollAcross) input_.scrollAcross(window_, value);
    });
  }
  // The caret blinks at the system's rate (on half the time, off half).
  const int flash = QApplication::cursorFlashTime();
  // cursorFlashTime is a whole on and off cycle, so 1000 ms gives a toggle every 500 ms. When it
  // is not positive the interval stays 0, which ModelChanged reads as a caret that does not blink.
  if (flash > 0) {
    blink_.setInterval(flash / 2);
    QObject::connect(&blink_, &QTimer::timeout, this, [this] {
      caretOn_ = !caretOn_;
      update();
    });
  }
}

std::string EditWidget::text() const {
  auto* model = windows_.ModelOf<EditModel>(window_);
  return model ? model->text() : std::string();
}

bool EditWidget::HasModelFocus() const {
  return windows_.GetFocus() == window_;
}

// The client area's corner within the widget: one pixel in with WS_BORDER, otherwise the widget's
// own corner. Painting adds it and Mouse subtracts it, so both must use this same value.
POINT EditWidget::ClientOrigin() const {
  const int border = (windows_.GetStyle(window_) & WS_BORDER) ? 1 : 0;
  return {border, border};
}

void EditWidget::ModelChanged() {
  auto* model = windows_.ModelOf<EditModel>(window_);
  if (bar_ && model) {
    ++syncing_;
    const int lines = static_cast<int>(model->lines().size());
    const int shown = static_cast<int>(model->visibleLines());
    // The highest value is the first line that still fills the view: 100 lines with 20 shown give
    // a range of 0 to 80. Setting the range can itself move the value, so it belongs inside the
    // syncing_ count as well.
    bar_->setRange(0, std::max(0, lines - shown));
    bar_->setPageStep(shown);
    bar_->setValue(static_cast<int>(model->firstVisibleLine()));
    --syncing_;
  }
  if (across_ && model) {
    ++syncing_;
    const RECT client = windows_.GetClientRect(window_);
    across_->setRange(0, model->MaxScrollX());
    across_->setPageStep(std::max(1, client.Width()));
    across_->setValue(model->scrollX());
    --syncing_;
  }
  // The caret shows at once after any change, and start() begins the interval afresh, so it stays
  // visible while the user types. Without the focus the timer rests.
  caretOn_ = true;
  if (HasModelFocus() && blink_.interval() > 0) {
    blink_.start();
  } else {
    blink_.stop();
  }
  update();
}

void EditWidget::resizeEvent(QResizeEvent*) {
  if (!bar_) return;
  const POINT origin = ClientOrigin();
  const int width = windows_.GetSystemMetrics(SM_CXVSCROLL);
  // The bar's width is the window system's metric, not that of Qt's style. With a widget 200 wide,
  // a border of 1 and a metric of 17 the bar starts at x = 182, just inside the border.
  bar_->setGeometry(this->width() - origin.x - width, origin.y, width, height() - 2 * origin.y);
}

void EditWidget::wheelEvent(QWheelEvent* event) {
  auto* model = windows_.ModelOf<EditModel>(window_);
  if (!bar_ || !model || !input_.scrollTo) return;
  // A wheel notch is 120 units and scrolls three lines; turning up is positive and so lowers the
  // first line, from 10 to 7 for one notch. Less than a full notch divides to 0 and scrolls
  // nothing.
  const int notches = event->angleDelta().y() / 120;
  if (notches == 0) return;
  const int first = static_cast<int>(model->firstVisibleLine()) - 3 * notches;
  input_.scrollTo(window_, std::clamp(first, 0, bar_->maximum()));
  event->accept();
}

void EditWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  auto* model = windows_.ModelOf<EditModel>(window_);
  painter.fillRect(rect(), Qt::white);
  const POINT origin = ClientOrigin();
  if (origin.x > 0) {
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  if (!model) return;
  const RECT client = windows_.GetClientRect(window_);
  // Text scrolled sideways or a half visible last line would otherwise run over the border. After
  // the translation below, coordinates are the model's client pixels.
  painter.setClipRect(origin.x, origin.y, client.Width(), client.Height());
  painter.translate(origin.x, origin.y);
  const bool focused = HasModelFocus();
  const bool enabled = windows_.IsWindowEnabled(window_);
  const std::size_t selStart = model->selectionStart();
  const std::size_t selEnd = model->selectionEnd();
  const int lineHeight = model->lineHeight();
  const QFontMetrics metrics(font());
  // A line higher than the font has its text centred: a line of 16 with a font of 14 moves it down
  // by 1.
  const int ascent = metrics.ascent() + std::max(0, (lineHeight - metrics.height()) / 2);
  const std::string& text = model->text();
  const std::size_t first = model->firstVisibleLine();
  // One line more than the fully visible ones, for the part of a line that shows at the bottom;
  // the clip cuts the rest.
  const std::size_t last = std::min(model->lines().size(), first + model->visibleLines() + 1);
  // Runs of characters drawn at once where the model puts their first: the
  // font is drawn unshaped, so that a run is as wide as its characters.
  QFont unshaped = font();
  unshaped.setKerning(false);
  unshaped.setStyleStrategy(QFont::PreferNoShaping);
  painter.setFont(unshaped);
  QString run;
  for (std::size_t line = first; line < last; ++line) {
    const EditModel::Line& span = model->lines()[line];
    const int y = static_cast<int>(line - first) * lineHeight;
    int x = 0;
    std::size_t i = span.start;
    const std::size_t end = span.start + span.length;
    while (i < end) {
      // A run ends where the selection begins or ends, and a tab is always a run of its own: "ab",
      // tab, "c" makes three. The first character of a run passes both break tests, so each pass
      // moves i on by at least one and the loop ends. The selection shows only with the focus.
      const bool selected = focused && i >= selStart && i < selEnd;
      const int left = EditModel::kMargin + x - model->scrollX();
      run.clear();
      std::size_t j = i;
      int width = 0;
      for (; j < end; ++j) {
        const auto byte = static_cast<unsigned char>(text[j]);
        if ((focused && j >= selStart && j < selEnd) != selected) break;
        if (byte == '\t' && j > i) break;
        // A tab's width can depend on where it stands, so Width gets the position within the line,
        // without margin or scrolling.
        const int w = model->Width(byte, x + width);
        width += w;
        if (byte == '\t') {
          ++j;
          break;
        }
        run.append(CharOf(byte));
      }
      // The bar is painted even when the run is empty, so that a selected tab is highlighted over
      // its full width.
      if (selected) painter.fillRect(left, y, width, lineHeight, kHighlight);
      if (!run.isEmpty()) {
        painter.setPen(selected ? Qt::white : enabled ? Qt::black : kGreyText);
        // drawStaticText takes the top left corner and not the baseline, hence the font's ascent
        // is taken off again.
        painter.drawStaticText(left, y + ascent - metrics.ascent(), LaidOut(run, unshaped));
      }
      x += width;
      i = j;
    }
  }
  if (focused && caretOn_) {
    const std::size_t caretLine = model->LineOf(model->caret());
    // The test against first must come before the subtraction below, which is unsigned and would
    // wrap for a caret above the view.
    if (caretLine >= first && caretLine < last) {
      const int x = model->XOf(model->caret());
      const int y = static_cast<int>(caretLine - first) * lineHeight;
      painter.fillRect(x, y, 1, lineHeight, Qt::black);
    }
  }
}

// Keeps prepared layouts by their characters, so repainting unchanged text does not lay it out
// again. The font is not part of the key, so a new font empties the whole store, as does reaching
// kMostLaidOut. The reference returned is good only until a later call empties it; paintEvent uses
// it at once.
const QStaticText& EditWidget::LaidOut(const QString& run, const QFont& font) {
  if (font != laidOutFont_ || laidOut_.size() >= kMostLaidOut) {
    laidOut_.clear();
    laidOutFont_ = font;
  }
  auto found = laidOut_.find(run);
  if (found == laidOut_.end()) {
    QStaticText text(run);
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    text.prepare(QTransform(), font);
    found = laidOut_.emplace(run, std::move(text)).first;
  }
  return found->second;
}

void EditWidget::Mouse(UINT message, QMouseEvent* event) {
  // Move events report no button in button(), so they are let through here; mouseMoveEvent has
  // already checked that the left one is held.
  if (event->button() != Qt::LeftButton && message != WM_MOUSEMOVE) return;
  const POINT origin = ClientOrigin();
  const QPoint at = event->position().toPoint();
  if (input_.mouse)
    input_.mouse(window_, message, {at.x() - origin.x, at.y() - origin.y}, KeysOf(*event));
  event->accept();
}

void EditWidget::mousePressEvent(QMouseEvent* event) {
  Mouse(WM_LBUTTONDOWN, event);
}

void EditWidget::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) Mouse(WM_MOUSEMOVE, event);
}

void EditWidget::mouseReleaseEvent(QMouseEvent* event) {
  Mouse(WM_LBUTTONUP, event);
}

// Qt sends this in place of the second press, so the model gets down, up, double click, up.
void EditWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  Mouse(WM_LBUTTONDBLCLK, event);
}

// The list of a drop-down combo box while it is down: a window of its own
// below the field, so that it may reach past its dialog.
class ComboWidget::DroppedList final : public QWidget {
 public:
  explicit DroppedList(ComboWidget& combo)
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
        combo_(combo) {
    // The list must not take the activation or the keyboard from the combo box's window when it
    // appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(combo.font());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    auto* model = combo_.windows_.ModelOf<ComboBoxModel>(combo_.window_);
    if (!model) return;
    const QFontMetrics metrics(font());
    const int h = model->itemHeight();
    for (int i = 0; i < model->visibleLines(); ++i) {
      const int index = model->topLine() + i;
      if (index >= static_cast<int>(model->lines().size())) break;
      // Rows start one pixel in, inside the frame; ModelChanged adds 2 to the height for the same
      // frame.
      const QRect row(1, 1 + i * h, width() - 2, h);
      const bool selected = index == model->selected();
      if (selected) painter.fillRect(row, kHighlight);
      painter.setPen(selected ? Qt::white : Qt::black);
      painter.drawText(row.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       FromCodePage(model->lines()[static_cast<std::size_t>(index)]));
    }
  }
  void wheelEvent(QWheelEvent* event) override {
    auto* model = combo_.windows_.ModelOf<ComboBoxModel>(combo_.window_);
    const int notches = event->angleDelta().y() / 120;
    if (!model || notches == 0 || !combo_.input_.scrollTo) return;
    combo_.input_.scrollTo(combo_.window_, std::max(0, model->topLine() - notches));
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override { Click(WM_LBUTTONDOWN, event); }
  void mouseReleaseEvent(QMouseEvent* event) override { Click(WM_LBUTTONUP, event); }

 private:
  // Turns a point in the list into one in the combo box's client area: the field's height is added
  // and the frame's pixel taken off. With a field of 24 and rows of 16, the second row starts at y
  // = 17 here and becomes 24 + 17 - 1 = 40, which is 24 plus one row.
  void Click(UINT message, QMouseEvent* event) {
    auto* model = combo_.windows_.ModelOf<ComboBoxModel>(combo_.window_);
    if (!model || !combo_.input_.mouse) return;
    const QPoint at = event->position().toPoint();
    // The list lies below the field in the combo box's client area.
    combo_.input_.mouse(combo_.window_, message, {at.x(), model->fieldHeight() + at.y() - 1},
                        message == WM_LBUTTONDOWN ? MK_LBUTTON : 0);
    event->accept();
  }
  ComboWidget& combo_;
};

ComboWidget::ComboWidget(WindowSystem& windows, HWND window, ControlInput input, QWidget* parent)
    : QWidget(parent), windows_(windows), window_(window), input_(std::move(input)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

ComboWidget::~ComboWidget() {
  // The list is made without a parent, so Qt would not delete it along with this widget.
  delete list_;
}

QWidget* ComboWidget::droppedList() const {
  return list_ && list_->isVisible() ? list_ : nullptr;
}

void ComboWidget::hideEvent(QHideEvent*) {
  // Being a window of its own, the list would stay on the screen when the combo box or its dialog
  // is hidden.
  if (list_) list_->hide();
}

void ComboWidget::ModelChanged() {
  update();
  auto* model = windows_.ModelOf<ComboBoxModel>(window_);
  if (!model) return;
  // A simple combo box has no list window, and a hidden one must not put a list on the screen,
  // whatever its model says.
  const bool down = model->dropped() && model->type() != CBS_SIMPLE && isVisible();
  if (!down) {
    if (list_) list_->hide();
    return;
  }
  if (!list_) list_ = new DroppedList(*this);
  list_->setFont(font());
  // Only as many rows as there are lines, but at least one, so an empty list still shows a blank
  // row. Three lines, room for eight and rows of 16 give a height of 50. The position is in screen
  // coordinates because the list is a top-level window, and it is worked out anew at each change.
  const int shown =
      std::max(1, std::min(model->visibleLines(), static_cast<int>(model->lines().size())));
  list_->setGeometry(
      QRect(mapToGlobal(QPoint(0, height())), QSize(width(), shown * model->itemHeight() + 2)));
  list_->show();
  list_->raise();
  list_->update();
}

void ComboWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  auto* model = windows_.ModelOf<ComboBoxModel>(window_);
  painter.fillRect(rect(), Qt::white);
  if (!model) return;
  const int button = model->type() == CBS_SIMPLE ? 0 : model->buttonWidth();
  const QRect field(0, 0, width() - button, model->fieldHeight());
  // Only this type has its field's frame and text painted here, with the whole text box
  // highlighted to show the focus. For the other types the field is left white.
  if (model->type() == CBS_DROPDOWNLIST) {
    painter.setPen(Qt::black);
    painter.drawRect(field.adjusted(0, 0, -1, -1));
    const QRect textBox = field.adjusted(2, 2, -2, -2);
    const bool focused = windows_.GetFocus() == window_;
    if (focused) painter.fillRect(textBox, kHighlight);
    painter.setPen(focused ? Qt::white : windows_.IsWindowEnabled(window_) ? Qt::black : kGreyText);
    painter.drawText(textBox.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     FromCodePage(*model->OwnText()));
  }
  if (button > 0)
    DrawDropButton(painter, QRect(width() - button, 0, button, model->fieldHeight()),
                   model->dropped());
}

void ComboWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !input_.mouse) return;
  const QPoint at = event->position().toPoint();
  input_.mouse(window_, WM_LBUTTONDOWN, {at.x(), at.y()}, KeysOf(*event));
  event->accept();
}

void ComboWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !input_.mouse) return;
  const QPoint at = event->position().toPoint();
  input_.mouse(window_, WM_LBUTTONUP, {at.x(), at.y()}, KeysOf(*event));
  event->accept();
}

}  // namespace corvane
