#pragma once
// The "edit" control, key by key as Windows 3.1's: single- and multi-line,
// read-only, the limit of what may be inserted (EM_LIMITTEXT), a selection
// from an anchor to the caret, the arrow, Home and End keys (with Shift to
// extend, Ctrl to move by words), Delete and Backspace, cut, copy and
// paste through the clipboard, one level of undo, the mouse (click, drag,
// double click for a word, Shift+click), tab stops, and in a multi-line
// control without horizontal scrolling lines wrapped at the width of the
// control at word boundaries.
//
// The lines as drawn are kept and re-made only where the text changed, so
// that text added at the end of a long pane costs what was added.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/window/WindowSystem.h"

namespace corvane {

class EditModel final : public ControlModel {
 public:
  // The default limit of what may be typed, and the most an edit control's
  // text can hold (EM_LIMITTEXT with 0): 64 KB with its closing zero.
  static constexpr std::size_t kDefaultLimit = 30000;
  static constexpr std::size_t kMaxLimit = 65535;
  // The space between the client area's left edge and the text.
  static constexpr int kMargin = 1;

  // One line as drawn: where it starts in the text and how long it is,
  // without its line end.
  struct Line {
    std::size_t start = 0;
    std::size_t length = 0;
  };

  explicit EditModel(uint32_t style);
  LRESULT Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
               LPARAM lParam) override;

  const std::string* OwnText() const override {
    Compact();
    return &text_;
  }
  const std::string& text() const {
    Compact();
    return text_;
  }
  std::size_t limit() const { return limit_; }
  bool multiLine() const { return multiLine_; }
  bool readOnly() const { return readOnly_; }
  // Whether lines wrap at the control's width.
  bool wraps() const { return wraps_; }
  // The selection, from its lower end to its upper; the caret is at one of
  // them, the anchor at the other.
  std::size_t selectionStart() const { return std::min(anchor_, caret_); }
  std::size_t selectionEnd() const { return std::max(anchor_, caret_); }
  std::size_t caret() const { return caret_; }
  std::size_t anchor() const { return anchor_; }
  bool canUndo() const { return undo_.valid; }
  const std::vector<int>& tabStops() const { return tabStops_; }

  // The lines as drawn, the first one shown, and the horizontal scroll of a
  // single-line control, in pixels.
  const std::vector<Line>& lines() const {
    Compact();
    return lines_;
  }
  std::string_view LineText(std::size_t line) const;
  std::size_t LineOf(std::size_t position) const;
  std::size_t firstVisibleLine() const { return firstVisible_; }
  std::size_t visibleLines() const;
  int scrollX() const { return scrollX_; }
  // Whether the text scrolls across (ES_AUTOHSCROLL, or a horizontal scroll
  // bar), and how far it can: the widest line less the room for it.
  bool scrollsAcross() const { return scrollsAcross_; }
  int MaxScrollX() const;
  int lineHeight() const { return lineHeight_; }
  // The x of a position in its line, in client pixels (scroll taken in).
  int XOf(std::size_t position) const;
  // The x of a position from its line's start, unscrolled.
  int Advance(std::size_t line, std::size_t position) const;
  // The position under a point of the client area.
  std::size_t PositionAt(POINT point) const;
  // The advance of a character drawn at x from its line's start (a tab
  // reaches the next tab stop).
  int Width(unsigned char c, int x) const;

  // The output pane's way of adding text: the text (up to its first zero
  // byte) appended at the end, and first, when the text would take the
  // control past `room` characters, the oldest text dropped up to the line
  // end in which the cut falls (the text kept then starts with that line
  // end). Text, selection, lines, scroll, undo and notifications come out
  // as selecting the oldest text and replacing it by nothing, then
  // selecting the end and replacing it by the text; but the text kept is
  // not moved: what is dropped is only counted, and taken out of the
  // storage before anything else reads or changes the control, or once it
  // is most of the storage. False, with nothing done, where that does not
  // hold as simply (a single-line control or one that scrolls across, a
  // selection not at the end, text past the limit, a cut in the last line):
  // the caller then sends the messages.
  bool AppendKeepingNewest(WindowSystem& windows, HWND window, std::string_view text,
                           std::size_t room);

 private:
  struct Undo {
    bool valid = false;
    std::size_t at = 0;
    std::string removed;
    std::size_t inserted = 0;
    bool typing = false;
  };
  enum class Change { Program, User, Typing };

  // Replaces the selection by the text: false when nothing changed.
  bool ReplaceSelection(WindowSystem& windows, HWND window, std::string_view text, Change how);
  void ReplaceRange(WindowSystem& windows, HWND window, std::size_t at, std::size_t count,
                    std::string_view text);
  void SetSelection(WindowSystem& windows, HWND window, std::size_t anchor, std::size_t caret);
  void KeyDown(WindowSystem& windows, HWND window, WPARAM key);
  void Char(WindowSystem& windows, HWND window, unsigned char c);
  void Copy(WindowSystem& windows);
  void Cut(WindowSystem& windows, HWND window);
  void Paste(WindowSystem& windows, HWND window);
  void Clear(WindowSystem& windows, HWND window);
  void DoUndo(WindowSystem& windows, HWND window);
  void MoveCaret(WindowSystem& windows, HWND window, std::size_t to, bool extend);
  std::size_t WordLeft(std::size_t from) const;
  std::size_t WordRight(std::size_t from) const;
  std::size_t LineEndOf(std::size_t line) const;
  std::size_t VerticalMove(std::size_t from, long lines) const;
  void Measure(WindowSystem& windows, HWND window);
  // Takes what AppendKeepingNewest dropped out of the storage.
  void Compact() const;
  // The line of a position of the storage, dropped text included.
  std::size_t StoredLineOf(std::size_t position) const;
  // The lines there are, without the dropped ones.
  std::size_t LineCount() const { return lines_.size() - droppedLines_; }
  // The first visible line that shows the caret's line, from `first`.
  std::size_t FirstShowing(std::size_t first, std::size_t caretLine) const;
  // The lines of the paragraphs from the one at `from` to the one that holds
  // `to`, of the text as it is now.
  void WrapParagraphs(std::size_t from, std::size_t to, std::vector<Line>& into) const;
  void Relayout(std::size_t at, std::size_t removed, std::size_t inserted);
  void RelayoutAll();
  void ScrollToCaret(WindowSystem& windows, HWND window);
  void Scroll(WindowSystem& windows, HWND window, long lines);
  void ScrollAcross(WindowSystem& windows, HWND window, int x);

  // The text, after the first dropped_ bytes of the storage; the lines,
  // after its first droppedLines_ (their starts in the storage). Both are
  // non-zero only between AppendKeepingNewest and the next Compact.
  mutable std::string text_;
  mutable std::size_t dropped_ = 0;
  mutable std::size_t droppedLines_ = 0;
  std::size_t anchor_ = 0;
  std::size_t caret_ = 0;
  std::size_t limit_ = kDefaultLimit;
  bool multiLine_;
  bool readOnly_;
  bool wraps_;
  bool scrollsAcross_;
  bool tracking_ = false;  // the mouse button went down in the control
  std::vector<int> tabStops_;
  Undo undo_;
  mutable std::vector<Line> lines_{Line{}};
  std::size_t firstVisible_ = 0;
  int scrollX_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  int lineHeight_ = 16;
  int tabUnit_ = 2;  // pixels of a tab stop's dialog unit
  std::array<int, 256> widths_{};
};

}  // namespace corvane
