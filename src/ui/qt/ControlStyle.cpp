/*
 * Draws Qt's controls in the look of Windows 3.1 and leaves the rest to the base style. The draw
 * methods pick out the elements they know, cast the option to its type and hand the work to the
 * helpers at the top; an element or option type they don't know goes on to QProxyStyle.
 * ScrollPiece and GroupLabel hold geometry that drawComplexControl and subControlRect share, so
 * the places reported to Qt agree with what is painted. UseControlStyle puts the style into the
 * application.
 */
#include "ui/qt/ControlStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

namespace corvane {
namespace {

using namespace Win31Colors;

constexpr int kCheckBoxPixels = 13;
constexpr int kRadioPixels = 12;
constexpr int kLabelSpacing = 3;
constexpr int kScrollBarPixels = 17;  // SM_CXVSCROLL

// Lines of one pixel, ends included, drawn as fills so that no pen or
// transformation moves them.
void HLine(QPainter* p, int x1, int x2, int y, const QColor& color) {
  // The far end counts, so 2 to 5 is four pixels wide. Ends in reverse order draw nothing, which
  // lets callers pass spans that a small control has shrunk away.
  if (x2 >= x1) p->fillRect(QRect(x1, y, x2 - x1 + 1, 1), color);
}
void VLine(QPainter* p, int x, int y1, int y2, const QColor& color) {
  if (y2 >= y1) p->fillRect(QRect(x, y1, 1, y2 - y1 + 1), color);
}
void Frame(QPainter* p, const QRect& r, const QColor& color) {
  HLine(p, r.left(), r.right(), r.top(), color);
  HLine(p, r.left(), r.right(), r.bottom(), color);
  VLine(p, r.left(), r.top(), r.bottom(), color);
  VLine(p, r.right(), r.top(), r.bottom(), color);
}

// Every other pixel of the rectangle's edge, as Windows draws the focus.
void DottedFrame(QPainter* p, const QRect& r) {
  // The dots are counted from the left and top edges. With an even width, such as 6, the top row
  // has dots at 0, 2 and 4 and the right column stands at 5, so two dots touch in that corner.
  for (int x = r.left(); x <= r.right(); ++x) {
    if ((x - r.left()) % 2 != 0) continue;
    p->fillRect(QRect(x, r.top(), 1, 1), Qt::black);
    p->fillRect(QRect(x, r.bottom(), 1, 1), Qt::black);
  }
  for (int y = r.top(); y <= r.bottom(); ++y) {
    if ((y - r.top()) % 2 != 0) continue;
    p->fillRect(QRect(r.left(), y, 1, 1), Qt::black);
    p->fillRect(QRect(r.right(), y, 1, 1), Qt::black);
  }
}

// A raised box inside r: the white highlight top and left, a shadow of
// `shadow` dark grey pixels bottom and right, the face between.
void RaisedBox(QPainter* p, const QRect& r, int shadow) {
  p->fillRect(r, kButtonFace);
  // The highlight stops a pixel short at its far ends, which leaves the top right and bottom left
  // corners to the shadow.
  HLine(p, r.left(), r.right() - 1, r.top(), kButtonHighlight);
  VLine(p, r.left(), r.top(), r.bottom() - 1, kButtonHighlight);
  // Each further shadow line starts one pixel further in, so that the bevel's ends run diagonally.
  // With a shadow of 2 the bottom row starts at the left edge and the row above it one pixel
  // later.
  for (int i = 0; i < shadow; ++i) {
    HLine(p, r.left() + i, r.right(), r.bottom() - i, kButtonShadow);
    VLine(p, r.right() - i, r.top() + i, r.bottom(), kButtonShadow);
  }
}

// The push button: the black frame without its corner pixels (and, for the
// default button, a second ring inside it), the bevel or, pressed, the dark
// grey line top and left; the text, and the focus round it.
void PushButton(QPainter* p, const QStyleOptionButton& button) {
  const QRect r = button.rect;
  const bool isDefault = button.features & QStyleOptionButton::DefaultButton;
  // A checkable button that is switched on looks the same as one held down.
  const bool pressed = button.state & (QStyle::State_Sunken | QStyle::State_On);
  HLine(p, r.left() + 1, r.right() - 1, r.top(), kWindowFrame);
  HLine(p, r.left() + 1, r.right() - 1, r.bottom(), kWindowFrame);
  VLine(p, r.left(), r.top() + 1, r.bottom() - 1, kWindowFrame);
  VLine(p, r.right(), r.top() + 1, r.bottom() - 1, kWindowFrame);
  const int frame = isDefault ? 2 : 1;
  if (isDefault) Frame(p, r.adjusted(1, 1, -1, -1), kWindowFrame);
  // A default button of 75 by 23 has an inner area of 71 by 19, a plain one 73 by 21; the outer
  // size stays the same.
  const QRect inner = r.adjusted(frame, frame, -frame, -frame);
  if (pressed) {
    p->fillRect(inner, kButtonFace);
    HLine(p, inner.left(), inner.right(), inner.top(), kButtonShadow);
    VLine(p, inner.left(), inner.top(), inner.bottom(), kButtonShadow);
  } else {
    RaisedBox(p, inner, 2);
  }
  // Leaves out the highlight pixel at the top and left and the two shadow pixels at the bottom and
  // right, so the text is centred on the flat face. The pressed look keeps this rectangle and
  // moves it by one pixel.
  QRect text = inner.adjusted(1, 1, -2, -2);
  if (pressed) text.translate(1, 1);
  const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
  const bool enabled = button.state & QStyle::State_Enabled;
  p->setPen(enabled ? QColor(Qt::black) : kGrayText);
  p->setFont(p->font());
  p->drawText(text, flags, button.text);
  if (button.state & QStyle::State_HasFocus) {
    // The focus is measured from the text rectangle after its move, so it follows a pressed
    // button's text. The intersection keeps the dots off the bevel when the text is nearly as wide
    // as the button.
    QRect around = p->fontMetrics().boundingRect(text, flags, button.text).adjusted(-2, -1, 1, 0);
    DottedFrame(p, around & inner.adjusted(1, 1, -2, -2));
  }
}

// The arrow of a scroll bar's arrow box: a black triangle pointing along.
void Arrow(QPainter* p, const QRect& box, Qt::ArrowType direction, bool enabled) {
  const QColor color = enabled ? QColor(Qt::black) : kGrayText;
  const QPoint c = box.center();
  // Four lines of 7, 5, 3 and 1 pixels, from the base to the tip. The up arrow has its base one
  // pixel below the centre and its tip two above; the other directions mirror this. The right
  // arrow is the default case.
  for (int i = 0; i < 4; ++i) {
    const int half = 3 - i;
    switch (direction) {
      case Qt::UpArrow:
        HLine(p, c.x() - half, c.x() + half, c.y() + 1 - i, color);
        break;
      case Qt::DownArrow:
        HLine(p, c.x() - half, c.x() + half, c.y() - 1 + i, color);
        break;
      case Qt::LeftArrow:
        VLine(p, c.x() + 1 - i, c.y() - half, c.y() + half, color);
        break;
      default:
        VLine(p, c.x() - 1 + i, c.y() - half, c.y() + half, color);
        break;
    }
  }
}

// The group box's caption: where it lies on the top line.
QRect GroupLabel(const QStyleOptionGroupBox& group, const QFontMetrics& metrics) {
  // The ampersands go before measuring because the caption is drawn with Qt::TextShowMnemonic,
  // which does not show the mark itself. An empty caption gives a null rectangle, which
  // drawComplexControl takes as the sign to draw an unbroken top line.
  const QString shown = QString(group.text).remove(QLatin1Char('&'));
  if (shown.isEmpty()) return QRect();
  const int left = group.rect.left() + metrics.averageCharWidth();
  // The two extra pixels are the gap between the caption and the line; drawComplexControl starts
  // the text one pixel in.
  return QRect(left, group.rect.top(), metrics.horizontalAdvance(shown) + 2, metrics.height());
}

// The scroll bar's pieces: an arrow box at each end, as long as the bar is
// thick, and a thumb of the same size in the track between.
QRect ScrollPiece(const QStyleOptionSlider& bar, QStyle::SubControl piece) {
  const QRect r = bar.rect;
  const bool vertical = bar.orientation == Qt::Vertical;
  const int thick = vertical ? r.width() : r.height();
  const int length = vertical ? r.height() : r.width();
  // On a bar shorter than two full arrow boxes the boxes share the length: 20 long and 17 thick
  // gives two boxes of 10, no track and a thumb of size 0.
  const int box = std::min(thick, length / 2);
  const int track = std::max(0, length - 2 * box);
  const int thumb = std::min(thick, track);
  const int room = track - thumb;
  // A vertical bar 17 wide and 117 high, with range 0 to 100 and position 50, has a track of 83
  // and room for 66 steps. The position maps to 33, so the thumb starts at 17 + 33 = 50.
  const int at = box + QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                       room, bar.upsideDown);
  // Offsets are worked out along the bar alone; this turns them into a rectangle for either
  // orientation.
  auto along = [&](int from, int size) {
    return vertical ? QRect(r.left(), r.top() + from, thick, size)
                    : QRect(r.left() + from, r.top(), size, thick);
  };
  switch (piece) {
    case QStyle::SC_ScrollBarSubLine:
      return along(0, box);
    case QStyle::SC_ScrollBarAddLine:
      return along(length - box, box);
    case QStyle::SC_ScrollBarGroove:
      return along(box, track);
    case QStyle::SC_ScrollBarSlider:
      // With nothing to scroll there is no thumb, and the null rectangle says so to the callers.
      return bar.maximum > bar.minimum ? along(at, thumb) : QRect();
    case QStyle::SC_ScrollBarSubPage:
      return along(box, at - box);
    case QStyle::SC_ScrollBarAddPage:
      // The page areas fill what the thumb leaves of the track. In the example of 117 pixels both
      // are 33 long, and boxes, pages and thumb add up to the full length.
      return along(at + thumb, length - box - at - thumb);
    default:
      return QRect();
  }
}

// The arrow of the menu bar's extension button, which shows the menus that
// do not fit: a black chevron, pointing right.
QIcon ExtensionArrow() {
  QPixmap pixmap(8, 8);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  // Two strokes side by side, with their tips at x 3 and x 6. Each tip is two pixels high, in rows
  // 3 and 4, so that the halves mirror each other.
  for (int x : {1, 4}) {
    painter.drawLine(x, 1, x + 2, 3);
    painter.drawLine(x + 2, 4, x, 6);
  }
  return QIcon(pixmap);
}

}  // namespace

int ControlStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                              const QWidget* widget) const {
  // The sizes reported here are the ones drawPrimitive paints with, so a changed constant moves
  // layout and drawing together. The scroll bar's extent also sets the size of its arrow boxes,
  // through the thickness in ScrollPiece.
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
      return kCheckBoxPixels;
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return kRadioPixels;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
      return kLabelSpacing;
    case PM_ScrollBarExtent:
      return kScrollBarPixels;
    case PM_DefaultFrameWidth:      // the black line round a field
    case PM_ButtonShiftHorizontal:  // a pressed button's text moves a pixel
    case PM_ButtonShiftVertical:
      return 1;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

QIcon ControlStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                 const QWidget* widget) const {
  if (icon == SP_ToolBarHorizontalExtensionButton) return ExtensionArrow();
  return QProxyStyle::standardIcon(icon, option, widget);
}

int ControlStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returned) const {
  // Windows 3.1 underlines every mnemonic, always.
  if (hint == SH_UnderlineShortcut) return 1;
  return QProxyStyle::styleHint(hint, option, widget, returned);
}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
  const QRect r = option->rect;
  const bool enabled = option->state & State_Enabled;
  switch (element) {
    case PE_IndicatorCheckBox: {
      // The box keeps its fixed size at the left edge and is centred in height: in a row of 20 it
      // starts 3 pixels down.
      const QRect box(r.left(), r.top() + (r.height() - kCheckBoxPixels) / 2, kCheckBoxPixels,
                      kCheckBoxPixels);
      painter->fillRect(box, kWindow);
      Frame(painter, box, enabled ? kWindowFrame : kGrayText);
      // The undecided state gets the same cross as the checked one.
      if (option->state & (State_On | State_NoChange)) {
        const QColor mark = enabled ? QColor(Qt::black) : kGrayText;
        // Two diagonals over the 11 by 11 pixels inside the frame; they meet in the middle at i =
        // 5.
        for (int i = 0; i < kCheckBoxPixels - 2; ++i) {
          painter->fillRect(QRect(box.left() + 1 + i, box.top() + 1 + i, 1, 1), mark);
          painter->fillRect(QRect(box.right() - 1 - i, box.top() + 1 + i, 1, 1), mark);
        }
      }
      return;
    }
    case PE_IndicatorRadioButton: {
      const QRect box(r.left(), r.top() + (r.height() - kRadioPixels) / 2, kRadioPixels,
                      kRadioPixels);
      // Pen, brush and render hint change here, so the painter's state is put back afterwards. The
      // check box needs no such care, as it draws with fills.
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing, false);
      painter->setPen(enabled ? kWindowFrame : kGrayText);
      painter->setBrush(kWindow);
      // A one pixel pen without antialiasing draws an ellipse one pixel larger than its rectangle,
      // so the rectangle is made smaller to stay within 12 pixels. The dot below has no pen and
      // needs no such correction.
      painter->drawEllipse(box.adjusted(0, 0, -1, -1));
      if (option->state & State_On) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(enabled ? QColor(Qt::black) : kGrayText);
        painter->drawEllipse(box.adjusted(3, 3, -3, -3));
      }
      painter->restore();
      return;
    }
    case PE_FrameFocusRect:
      DottedFrame(painter, r);
      return;
    case PE_PanelLineEdit: {
      // The ground comes from the option's palette, not from kWindow, so a field with a palette of
      // its own keeps its colour.
      painter->fillRect(r, option->palette.brush(QPalette::Base));
      const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
      // A line width of 0 is how a field without a frame asks for none.
      if (frame && frame->lineWidth > 0) Frame(painter, r, kWindowFrame);
      return;
    }
    case PE_FrameLineEdit:
      Frame(painter, r, kWindowFrame);
      return;
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel:
    case PE_PanelButtonTool:
      Frame(painter, r, kWindowFrame);
      RaisedBox(painter, r.adjusted(1, 1, -1, -1), 2);
      return;
    // Nothing to draw, because PushButton puts in the default button's second ring itself.
    case PE_FrameDefaultButton:
      return;
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void ControlStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
  if (element == CE_PushButton) {
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
      // PushButton sets the pen and draws frame, text and focus in one go, so the base style is
      // not called for this element. An option that is not a QStyleOptionButton falls through to
      // it.
      painter->save();
      PushButton(painter, *button);
      painter->restore();
      return;
    }
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void ControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
  if (control == CC_GroupBox) {
    if (const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option)) {
      const QFontMetrics metrics = painter->fontMetrics();
      const QRect r = group->rect;
      const QRect label = GroupLabel(*group, metrics);
      // The top line runs through the middle of the caption's height: with metrics of 16 it lies 8
      // pixels below the top of the box. SC_GroupBoxFrame in subControlRect uses the same half
      // height and has to change with it.
      const int top = r.top() + metrics.height() / 2;
      const bool enabled = group->state & State_Enabled;
      const QColor line = kWindowFrame;
      // The top line, broken behind the caption.
      if (label.isNull()) {
        HLine(painter, r.left(), r.right(), top, line);
      } else {
        HLine(painter, r.left(), label.left() - 1, top, line);
        HLine(painter, label.right() + 1, r.right(), top, line);
      }
      HLine(painter, r.left(), r.right(), r.bottom(), line);
      VLine(painter, r.left(), top, r.bottom(), line);
      VLine(painter, r.right(), top, r.bottom(), line);
      if (!label.isNull()) {
        painter->setPen(enabled ? QColor(Qt::black) : kGrayText);
        painter->drawText(label.adjusted(1, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, group->text);
      }
      return;
    }
  }
  if (control == CC_ScrollBar) {
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
      const bool vertical = bar->orientation == Qt::Vertical;
      // A bar with an empty range is drawn as disabled, with grey arrows and no thumb, even when
      // its widget is enabled.
      const bool enabled = (bar->state & State_Enabled) && bar->maximum > bar->minimum;
      painter->fillRect(bar->rect, kScrollBar);
      Frame(painter, bar->rect, kWindowFrame);
      for (SubControl piece : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
        const QRect box = ScrollPiece(*bar, piece);
        Frame(painter, box, kWindowFrame);
        // State_Sunken belongs to the whole bar, so activeSubControls has to tell which arrow box
        // is held down.
        const bool down = (bar->activeSubControls & piece) && (bar->state & State_Sunken);
        const QRect face = box.adjusted(1, 1, -1, -1);
        if (down) {
          painter->fillRect(face, kButtonFace);
          HLine(painter, face.left(), face.right(), face.top(), kButtonShadow);
          VLine(painter, face.left(), face.top(), face.bottom(), kButtonShadow);
        } else {
          RaisedBox(painter, face, 1);
        }
        const bool sub = piece == SC_ScrollBarSubLine;
        Arrow(
            painter, down ? face.translated(1, 1) : face,
            vertical ? (sub ? Qt::UpArrow : Qt::DownArrow) : (sub ? Qt::LeftArrow : Qt::RightArrow),
            enabled);
      }
      const QRect thumb = ScrollPiece(*bar, SC_ScrollBarSlider);
      // The test for an empty thumb matters on short bars, where the track has no length left and
      // Frame would still draw lines.
      if (enabled && !thumb.isEmpty()) {
        Frame(painter, thumb, kWindowFrame);
        RaisedBox(painter, thumb.adjusted(1, 1, -1, -1), 1);
      }
      return;
    }
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect ControlStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                   SubControl subControl, const QWidget* widget) const {
  if (control == CC_ScrollBar) {
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
      return ScrollPiece(*bar, subControl);
  }
  if (control == CC_GroupBox) {
    if (const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option)) {
      // Without a widget the metrics in the option stand in.
      const QFontMetrics metrics = widget ? widget->fontMetrics() : group->fontMetrics;
      const QRect r = group->rect;
      switch (subControl) {
        case SC_GroupBoxLabel:
          return GroupLabel(*group, metrics);
        // No place is given to a check box, and drawComplexControl paints none.
        case SC_GroupBoxCheckBox:
          return QRect();
        case SC_GroupBoxFrame:
          return r.adjusted(0, metrics.height() / 2, 0, 0);
        case SC_GroupBoxContents:
          // The contents start below the full caption height, not at the line through its middle,
          // and keep clear of the one pixel lines on the other three sides.
          return r.adjusted(1, metrics.height(), -1, -1);
        default:
          break;
      }
    }
  }
  return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void UseControlStyle() {
  QStyle* style = QApplication::style();
  // A repeated call changes nothing; without this test it would replace the style with a new one
  // each time.
  if (dynamic_cast<ControlStyle*>(style)) return;
  // The application owns the new style, which draws with one of the
  // old one's kind.
  QApplication::setStyle(new ControlStyle(style->name()));
}

}  // namespace corvane
