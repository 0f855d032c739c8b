#include "ui/window/EditControl.h"

#include <algorithm>
#include <cstring>

#include "ui/window/Dialog.h"

namespace corvane {
namespace {

// Words end at blanks; a line end counts as one.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The default tab stop of a multi-line control: every 32 dialog units.
constexpr int kDefaultTabStop = 32;

// The beep of a control that refuses what the user did (MessageBeep(0)).
constexpr unsigned kControlBeep = 0;

}  // namespace

EditModel::EditModel(uint32_t style)
    : multiLine_((style & ES_MULTILINE) != 0),
      readOnly_((style & ES_READONLY) != 0),
      wraps_((style & ES_MULTILINE) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL))),
      scrollsAcross_((style & (ES_AUTOHSCROLL | WS_HSCROLL)) != 0) {
  widths_.fill(8);
}

std::string_view EditModel::LineText(std::size_t line) const {
  Compact();
  if (line >= lines_.size()) return {};
  return std::string_view(text_).substr(lines_[line].start, lines_[line].length);
}

std::size_t EditModel::LineOf(std::size_t position) const {
  Compact();
  return StoredLineOf(position);
}

std::size_t EditModel::StoredLineOf(std::size_t position) const {
  // The last line that starts at or before the position: a position where a
  // wrapped line ends is the start of the next one.
  auto after = std::upper_bound(lines_.begin(), lines_.end(), position,
                                [](std::size_t p, const Line& line) { return p < line.start; });
  return after == lines_.begin() ? 0 : static_cast<std::size_t>(after - lines_.begin()) - 1;
}

std::size_t EditModel::visibleLines() const {
  return lineHeight_ > 0 ? std::max(1, clientHeight_ / lineHeight_) : 1;
}

std::size_t EditModel::LineEndOf(std::size_t line) const {
  return lines_[line].start + lines_[line].length;
}

int EditModel::Width(unsigned char c, int x) const {
  if (c == '\t' && multiLine_) {
    if (tabStops_.size() <= 1) {
      int stop = (tabStops_.empty() ? kDefaultTabStop : tabStops_.front()) * tabUnit_ / 4;
      if (stop <= 0) return widths_[' '];
      return stop - x % stop;
    }
    for (int stop : tabStops_)
      if (stop * tabUnit_ / 4 > x) return stop * tabUnit_ / 4 - x;
    return widths_[' '];
  }
  return widths_[c];
}

int EditModel::Advance(std::size_t line, std::size_t position) const {
  Compact();
  if (line >= lines_.size()) return 0;
  int x = 0;
  std::size_t end = std::min(position, LineEndOf(line));
  for (std::size_t i = lines_[line].start; i < end; ++i)
    x += Width(static_cast<unsigned char>(text_[i]), x);
  return x;
}

int EditModel::XOf(std::size_t position) const {
  return kMargin + Advance(LineOf(position), position) - scrollX_;
}

std::size_t EditModel::PositionAt(POINT point) const {
  Compact();
  std::size_t line = firstVisible_;
  if (multiLine_ && point.y > 0 && lineHeight_ > 0)
    line += static_cast<std::size_t>(point.y / lineHeight_);
  line = std::min(line, lines_.size() - 1);
  const int target = point.x - kMargin + scrollX_;
  int x = 0;
  for (std::size_t i = lines_[line].start; i < LineEndOf(line); ++i) {
    int w = Width(static_cast<unsigned char>(text_[i]), x);
    if (target < x + (w + 1) / 2) return i;
    x += w;
  }
  return LineEndOf(line);
}

void EditModel::Measure(WindowSystem& windows, HWND window) {
  std::string face;
  int points = 0;
  DialogUnits units = windows.screen().SystemFontUnits();
  tabUnit_ = units.x;
  if (auto* dialog = windows.ModelOf<DialogModel>(windows.TopLevelOf(window))) {
    face = dialog->faceName();
    points = dialog->pointSize();
    units = windows.screen().FontUnits(face, points);
  }
  lineHeight_ = units.y;
  for (int c = 0; c < 256; ++c)
    widths_[static_cast<std::size_t>(c)] =
        windows.screen().CharWidth(face, points, static_cast<unsigned char>(c));
}

void EditModel::WrapParagraphs(std::size_t from, std::size_t to, std::vector<Line>& into) const {
  const std::size_t size = text_.size();
  const int room = clientWidth_ - 2 * kMargin;
  std::size_t p = from;
  while (true) {
    std::size_t q = text_.find('\n', p);
    if (q == std::string::npos) q = size;
    std::size_t end = (q > p && q < size && text_[q - 1] == '\r') ? q - 1 : q;
    if (!wraps_ || room <= 0 || p == end) {
      into.push_back({p, end - p});
    } else {
      std::size_t pos = p;
      while (pos < end) {
        int x = 0;
        std::size_t i = pos;
        std::size_t lastBreak = std::string::npos;
        while (i < end) {
          int w = Width(static_cast<unsigned char>(text_[i]), x);
          if (x + w > room && i > pos) break;
          x += w;
          if (text_[i] == ' ' || text_[i] == '\t') lastBreak = i + 1;
          ++i;
        }
        std::size_t cut = end;
        if (i < end) {
          if (text_[i] == ' ') {
            // Blanks where the line is full hang at its end.
            while (i < end && text_[i] == ' ') ++i;
            cut = i;
          } else if (lastBreak != std::string::npos && lastBreak > pos) {
            cut = lastBreak;
          } else {
            cut = i;
          }
        }
        into.push_back({pos, cut - pos});
        pos = cut;
      }
    }
    if (q >= size || to <= q) break;
    p = q + 1;
  }
}

void EditModel::RelayoutAll() {
  lines_.clear();
  if (!multiLine_) {
    lines_.push_back({0, text_.size()});
  } else {
    WrapParagraphs(0, text_.size(), lines_);
  }
  firstVisible_ = std::min(firstVisible_, lines_.size() - 1);
}

void EditModel::Relayout(std::size_t at, std::size_t removed, std::size_t inserted) {
  if (!multiLine_) {
    lines_.assign(1, Line{0, text_.size()});
    return;
  }
  // From the start of the paragraph of the change (a word of it may now
  // fit on the line before) ...
  std::size_t first = StoredLineOf(at);
  while (first > droppedLines_ && lines_[first].start > 0 && text_[lines_[first].start - 1] != '\n')
    --first;
  // ... to the first line after it that starts a paragraph, which only
  // moves.
  const std::size_t oldEnd = at + removed;
  const auto delta = static_cast<std::ptrdiff_t>(inserted) - static_cast<std::ptrdiff_t>(removed);
  std::size_t last = first;
  while (last < lines_.size()) {
    const std::size_t start = lines_[last].start;
    if (start > oldEnd &&
        text_[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start) + delta) - 1] == '\n')
      break;
    ++last;
  }
  std::vector<Line> fresh;
  WrapParagraphs(lines_[first].start, at + inserted, fresh);
  for (std::size_t i = last; i < lines_.size(); ++i)
    lines_[i].start =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(lines_[i].start) + delta);
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
               lines_.begin() + static_cast<std::ptrdiff_t>(last));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first), fresh.begin(), fresh.end());
  firstVisible_ = std::min(firstVisible_, LineCount() - 1);
}

void EditModel::Compact() const {
  if (dropped_ == 0 && droppedLines_ == 0) return;
  text_.erase(0, dropped_);
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(droppedLines_));
  for (Line& line : lines_) line.start -= dropped_;
  dropped_ = droppedLines_ = 0;
}

std::size_t EditModel::FirstShowing(std::size_t first, std::size_t caretLine) const {
  const std::size_t shown = visibleLines();
  if (caretLine < first) return caretLine;
  if (caretLine >= first + shown) return caretLine - shown + 1;
  return first;
}

bool EditModel::AppendKeepingNewest(WindowSystem& windows, HWND window, std::string_view text,
                                    std::size_t room) {
  if (!multiLine_ || scrollsAcross_) return false;
  const std::size_t length = text_.size() - dropped_;
  const std::string_view added = text.substr(0, text.find('\0'));
  // Where the oldest text is cut: before the line end in which the cut falls.
  std::size_t drop = 0;
  std::size_t cutLine = 0;  // the stored line that ends there
  if (length + text.size() > room) {
    const std::size_t found = text_.find("\r\n", dropped_ + length + text.size() - room);
    if (found == std::string::npos || found - dropped_ > 0xFFFE) return false;
    drop = found - dropped_;
    cutLine = StoredLineOf(found);
    if (lines_[cutLine].start + lines_[cutLine].length != found) return false;
  } else if (anchor_ != length || caret_ != length) {
    return false;
  }
  const std::size_t kept = length - drop;
  if (added.size() > (limit_ > kept ? limit_ - kept : 0)) return false;

  // The selection and scroll each step would leave, as ScrollToCaret
  // makes them.
  const std::size_t firstBefore = firstVisible_;
  std::size_t first = firstVisible_;
  bool selectedOld = false, movedToEnd = false;
  if (drop > 0) {
    // The oldest text selected ...
    selectedOld = anchor_ != 0 || caret_ != drop;
    first = FirstShowing(first, StoredLineOf(dropped_ + drop) - droppedLines_);
    selectedOld = selectedOld || first != firstBefore;
    // ... replaced by nothing: the cut line's end starts an empty line.
    undo_ = {true, 0, text_.substr(dropped_, drop), 0, false};
    lines_[cutLine] = Line{dropped_ + drop, 0};
    droppedLines_ = cutLine;
    dropped_ += drop;
    first = FirstShowing(std::min(first, LineCount() - 1), 0);
    // The end selected.
    const std::size_t beforeEnd = first;
    first = FirstShowing(first, LineCount() - 1);
    movedToEnd = kept != 0 || first != beforeEnd;
  }
  const std::size_t at = text_.size() - dropped_;
  if (!added.empty()) {
    undo_ = {true, at, std::string(), added.size(), false};
    text_.append(added);
    Relayout(dropped_ + at, 0, added.size());
    first = FirstShowing(std::min(first, LineCount() - 1), LineCount() - 1);
  }
  anchor_ = caret_ = text_.size() - dropped_;
  firstVisible_ = first;
  // Most of the storage dropped: taken out now, once for many lines.
  if (dropped_ > text_.size() / 2) Compact();

  // What the messages would have told, in their order.
  if (drop > 0 || !added.empty()) windows.InvalidateRect(window, true);
  if (drop > 0) {
    if (selectedOld) windows.Notify(window, WindowChange::Selection);
    windows.NotifyTextReplaced(window, 0, drop, std::string_view());
    windows.Notify(window, WindowChange::Selection);
    windows.NotifyParent(window, EN_UPDATE);
    windows.NotifyParent(window, EN_CHANGE);
    if (movedToEnd) windows.Notify(window, WindowChange::Selection);
  }
  if (!added.empty()) {
    windows.NotifyTextReplaced(window, at, 0, added);
    windows.Notify(window, WindowChange::Selection);
    windows.NotifyParent(window, EN_UPDATE);
    windows.NotifyParent(window, EN_CHANGE);
  }
  return true;
}

void EditModel::ScrollToCaret(WindowSystem& windows, HWND window) {
  const std::size_t oldFirst = firstVisible_;
  const int oldX = scrollX_;
  if (multiLine_) {
    const std::size_t line = LineOf(caret_);
    const std::size_t shown = visibleLines();
    if (line < firstVisible_) firstVisible_ = line;
    if (line >= firstVisible_ + shown) firstVisible_ = line - shown + 1;
  }
  if (scrollsAcross_) {
    const int room = std::max(1, clientWidth_ - 2 * kMargin);
    const int x = Advance(LineOf(caret_), caret_);
    if (x < scrollX_) scrollX_ = x;
    if (x > scrollX_ + room) scrollX_ = x - room;
    scrollX_ = std::clamp(scrollX_, 0, MaxScrollX());
  }
  if (oldFirst != firstVisible_ || oldX != scrollX_) windows.InvalidateRect(window, true);
}

int EditModel::MaxScrollX() const {
  Compact();
  int widest = 0;
  for (std::size_t line = 0; line < lines_.size(); ++line)
    widest = std::max(widest, Advance(line, LineEndOf(line)));
  return std::max(0, widest - (clientWidth_ - 2 * kMargin));
}

void EditModel::ScrollAcross(WindowSystem& windows, HWND window, int x) {
  x = std::clamp(x, 0, MaxScrollX());
  if (x == scrollX_) return;
  scrollX_ = x;
  windows.Notify(window, WindowChange::Selection);
  windows.InvalidateRect(window, true);
}

void EditModel::Scroll(WindowSystem& windows, HWND window, long lines) {
  const long last = static_cast<long>(lines_.size()) - 1;
  const long first = std::clamp(static_cast<long>(firstVisible_) + lines, 0L, std::max(0L, last));
  if (static_cast<std::size_t>(first) == firstVisible_) return;
  firstVisible_ = static_cast<std::size_t>(first);
  windows.Notify(window, WindowChange::Selection);
  windows.InvalidateRect(window, true);
}

void EditModel::SetSelection(WindowSystem& windows, HWND window, std::size_t anchor,
                             std::size_t caret) {
  anchor = std::min(anchor, text_.size());
  caret = std::min(caret, text_.size());
  const std::size_t oldFirst = firstVisible_;
  const int oldX = scrollX_;
  const bool moved = anchor != anchor_ || caret != caret_;
  anchor_ = anchor;
  caret_ = caret;
  ScrollToCaret(windows, window);
  if (moved || oldFirst != firstVisible_ || oldX != scrollX_)
    windows.Notify(window, WindowChange::Selection);
}

void EditModel::MoveCaret(WindowSystem& windows, HWND window, std::size_t to, bool extend) {
  SetSelection(windows, window, extend ? anchor_ : to, to);
}

void EditModel::ReplaceRange(WindowSystem& windows, HWND window, std::size_t at, std::size_t count,
                             std::string_view text) {
  text_.replace(at, count, text);
  Relayout(at, count, text.size());
  anchor_ = caret_ = at + text.size();
  windows.NotifyTextReplaced(window, at, count, text);
  windows.InvalidateRect(window, true);
  ScrollToCaret(windows, window);
  windows.Notify(window, WindowChange::Selection);
}

bool EditModel::ReplaceSelection(WindowSystem& windows, HWND window, std::string_view text,
                                 Change how) {
  if (readOnly_ && how != Change::Program) return false;
  const std::size_t start = selectionStart();
  const std::size_t end = selectionEnd();
  const std::size_t kept = text_.size() - (end - start);
  // What would pass the limit is not inserted: the parent is told, and a
  // user hears it.
  const std::size_t room = limit_ > kept ? limit_ - kept : 0;
  const bool cut = text.size() > room;
  if (cut) text = text.substr(0, room);
  if (!multiLine_ && !scrollsAcross_ && how != Change::Program && !text.empty()) {
    // Without scrolling a line takes only what its width shows.
    int width = 0;
    auto add = [&](std::string_view part) {
      for (char c : part) width += widths_[static_cast<unsigned char>(c)];
    };
    add(std::string_view(text_).substr(0, start));
    add(text);
    add(std::string_view(text_).substr(end));
    if (width > clientWidth_ - 2 * kMargin) {
      windows.MessageBeep(kControlBeep);
      return false;
    }
  }
  bool changed = false;
  if (!text.empty() || end > start) {
    const bool extends = how == Change::Typing && undo_.valid && undo_.typing && start == end &&
                         start == undo_.at + undo_.inserted;
    if (extends) {
      undo_.inserted += text.size();
    } else {
      undo_ = {true, start, text_.substr(start, end - start), text.size(), how == Change::Typing};
    }
    ReplaceRange(windows, window, start, end - start, text);
    windows.NotifyParent(window, EN_UPDATE);
    windows.NotifyParent(window, EN_CHANGE);
    changed = true;
  }
  if (cut) {
    windows.NotifyParent(window, EN_MAXTEXT);
    if (how != Change::Program) windows.MessageBeep(kControlBeep);
  }
  return changed;
}

void EditModel::Copy(WindowSystem& windows) {
  if (selectionEnd() > selectionStart())
    windows.clipboard().SetText(
        std::string_view(text_).substr(selectionStart(), selectionEnd() - selectionStart()));
}

void EditModel::Cut(WindowSystem& windows, HWND window) {
  if (readOnly_ || selectionEnd() == selectionStart()) return;
  Copy(windows);
  ReplaceSelection(windows, window, "", Change::User);
}

void EditModel::Clear(WindowSystem& windows, HWND window) {
  if (readOnly_ || selectionEnd() == selectionStart()) return;
  ReplaceSelection(windows, window, "", Change::User);
}

void EditModel::Paste(WindowSystem& windows, HWND window) {
  if (readOnly_) return;
  std::optional<std::string> text = windows.clipboard().Text();
  if (!text) return;
  std::string pasted;
  if (!multiLine_) {
    // A single line takes the text up to its first line end.
    pasted = text->substr(0, text->find_first_of("\r\n"));
  } else {
    for (std::size_t i = 0; i < text->size(); ++i) {
      if ((*text)[i] == '\n' && (i == 0 || (*text)[i - 1] != '\r')) pasted.push_back('\r');
      pasted.push_back((*text)[i]);
    }
  }
  ReplaceSelection(windows, window, pasted, Change::User);
}

void EditModel::DoUndo(WindowSystem& windows, HWND window) {
  if (readOnly_ || !undo_.valid) return;
  const std::size_t at = std::min(undo_.at, text_.size());
  const std::size_t count = std::min(undo_.inserted, text_.size() - at);
  std::string restored = std::move(undo_.removed);
  std::string undone = text_.substr(at, count);
  ReplaceRange(windows, window, at, count, restored);
  // A second undo takes this one back.
  undo_ = {true, at, std::move(undone), restored.size(), false};
  SetSelection(windows, window, at, at + restored.size());
  windows.NotifyParent(window, EN_UPDATE);
  windows.NotifyParent(window, EN_CHANGE);
}

std::size_t EditModel::WordLeft(std::size_t from) const {
  std::size_t i = from;
  while (i > 0 && IsBlank(text_[i - 1])) --i;
  while (i > 0 && !IsBlank(text_[i - 1])) --i;
  return i;
}

std::size_t EditModel::WordRight(std::size_t from) const {
  std::size_t i = from;
  while (i < text_.size() && !IsBlank(text_[i])) ++i;
  while (i < text_.size() && IsBlank(text_[i])) ++i;
  return i;
}

std::size_t EditModel::VerticalMove(std::size_t from, long lines) const {
  const std::size_t line = LineOf(from);
  const int x = Advance(line, from);
  const long last = static_cast<long>(lines_.size()) - 1;
  const auto target =
      static_cast<std::size_t>(std::clamp(static_cast<long>(line) + lines, 0L, last));
  // The position in the target line nearest the same x.
  int at = 0;
  for (std::size_t i = lines_[target].start; i < LineEndOf(target); ++i) {
    int w = Width(static_cast<unsigned char>(text_[i]), at);
    if (x < at + (w + 1) / 2) return i;
    at += w;
  }
  return LineEndOf(target);
}

void EditModel::KeyDown(WindowSystem& windows, HWND window, WPARAM key) {
  const bool shift = windows.IsKeyHeld(VK_SHIFT);
  const bool control = windows.IsKeyHeld(VK_CONTROL);
  const bool selection = selectionEnd() > selectionStart();
  auto crlfBefore = [&](std::size_t at) {
    return multiLine_ && at >= 2 && text_[at - 2] == '\r' && text_[at - 1] == '\n';
  };
  auto crlfAt = [&](std::size_t at) {
    return multiLine_ && at + 1 < text_.size() && text_[at] == '\r' && text_[at + 1] == '\n';
  };
  switch (key) {
    case VK_LEFT:
    case VK_UP:
      if (key == VK_UP && multiLine_) {
        MoveCaret(windows, window, VerticalMove(caret_, -1), shift);
      } else if (control) {
        MoveCaret(windows, window, WordLeft(caret_), shift);
      } else if (selection && !shift) {
        MoveCaret(windows, window, selectionStart(), false);
      } else if (caret_ > 0) {
        MoveCaret(windows, window, caret_ - (crlfBefore(caret_) ? 2 : 1), shift);
      }
      return;
    case VK_RIGHT:
    case VK_DOWN:
      if (key == VK_DOWN && multiLine_) {
        MoveCaret(windows, window, VerticalMove(caret_, 1), shift);
      } else if (control) {
        MoveCaret(windows, window, WordRight(caret_), shift);
      } else if (selection && !shift) {
        MoveCaret(windows, window, selectionEnd(), false);
      } else if (caret_ < text_.size()) {
        MoveCaret(windows, window, caret_ + (crlfAt(caret_) ? 2 : 1), shift);
      }
      return;
    case VK_HOME:
      MoveCaret(windows, window, control ? 0 : lines_[LineOf(caret_)].start, shift);
      return;
    case VK_END:
      MoveCaret(windows, window, control ? text_.size() : LineEndOf(LineOf(caret_)), shift);
      return;
    case VK_PRIOR:
    case VK_NEXT:
      if (!multiLine_) return;
      {
        const auto page = static_cast<long>(visibleLines());
        Scroll(windows, window, key == VK_PRIOR ? -page : page);
        MoveCaret(windows, window, VerticalMove(caret_, key == VK_PRIOR ? -page : page), shift);
      }
      return;
    case VK_DELETE:
      if (shift) {
        Cut(windows, window);
      } else if (selection) {
        Clear(windows, window);
      } else if (!readOnly_ && caret_ < text_.size()) {
        SetSelection(windows, window, caret_, caret_ + (crlfAt(caret_) ? 2 : 1));
        ReplaceSelection(windows, window, "", Change::User);
      }
      return;
    case VK_INSERT:
      if (control) Copy(windows);
      if (shift) Paste(windows, window);
      return;
    default:
      return;
  }
}

void EditModel::Char(WindowSystem& windows, HWND window, unsigned char c) {
  switch (c) {
    case 0x03:  // Ctrl+C
      Copy(windows);
      return;
    case 0x16:  // Ctrl+V
      Paste(windows, window);
      return;
    case 0x18:  // Ctrl+X
      Cut(windows, window);
      return;
    case 0x1A:  // Ctrl+Z
      DoUndo(windows, window);
      return;
    default:
      break;
  }
  if (readOnly_) return;
  if (c == '\b') {
    if (selectionEnd() == selectionStart()) {
      if (caret_ == 0) return;
      const bool pair =
          multiLine_ && caret_ >= 2 && text_[caret_ - 2] == '\r' && text_[caret_ - 1] == '\n';
      SetSelection(windows, window, caret_ - (pair ? 2 : 1), caret_);
    }
    ReplaceSelection(windows, window, "", Change::User);
    return;
  }
  if (c == '\r') {
    if (multiLine_) ReplaceSelection(windows, window, "\r\n", Change::User);
    return;
  }
  if ((c < 0x20 && !(c == '\t' && multiLine_)) || c == 0x7F) return;
  const char typed = static_cast<char>(c);
  ReplaceSelection(windows, window, std::string_view(&typed, 1), Change::Typing);
}

LRESULT EditModel::Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
  Compact();
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (create) text_ = std::string(create->lpszName.substr(0, create->lpszName.find('\0')));
      Measure(windows, window);
      RelayoutAll();
      return 0;
    }
    case WM_SIZE:
      clientWidth_ = LOWORD(lParam);
      clientHeight_ = HIWORD(lParam);
      RelayoutAll();
      ScrollToCaret(windows, window);
      return 0;
    case WM_SETTEXT: {
      // WM_SETTEXT is not bound by the limit of typing, as on Windows; it
      // empties the undo and puts the caret at the start.
      const char* text = ParamText(lParam);
      std::size_t old = text_.size();
      text_ = text ? std::string(text) : std::string();
      anchor_ = caret_ = 0;
      undo_ = {};
      firstVisible_ = 0;
      scrollX_ = 0;
      RelayoutAll();
      windows.NotifyTextReplaced(window, 0, old, text_);
      windows.Notify(window, WindowChange::Selection);
      windows.InvalidateRect(window, true);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = ParamBuffer(lParam);
      if (!buffer || wParam == 0) return 0;
      std::size_t count = std::min<std::size_t>(text_.size(), wParam - 1u);
      std::memcpy(buffer, text_.data(), count);
      buffer[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(text_.size());
    case EM_GETSEL:
      return MAKELRESULT(static_cast<uint16_t>(std::min<std::size_t>(selectionStart(), 0xFFFF)),
                         static_cast<uint16_t>(std::min<std::size_t>(selectionEnd(), 0xFFFF)));
    case EM_SETSEL: {
      // Start -1 takes the selection away, keeping the caret; end -1 is the
      // end of the text.
      const uint16_t start = LOWORD(lParam);
      const uint16_t end = HIWORD(lParam);
      if (start == 0xFFFF) {
        SetSelection(windows, window, caret_, caret_);
      } else {
        SetSelection(windows, window, start, end == 0xFFFF ? text_.size() : end);
      }
      return TRUE;
    }
    case EM_REPLACESEL: {
      const char* text = ParamText(lParam);
      ReplaceSelection(windows, window, text ? std::string_view(text) : std::string_view(),
                       Change::Program);
      return 0;
    }
    case EM_LIMITTEXT:
      limit_ = wParam == 0 ? kMaxLimit : wParam;
      return 0;
    case EM_SETTABSTOPS: {
      const int* stops = reinterpret_cast<const int*>(lParam);
      tabStops_.assign(stops, stops + (stops ? wParam : 0));
      RelayoutAll();
      return TRUE;
    }
    case EM_CANUNDO:
      return undo_.valid && !readOnly_ ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: {
      const bool could = undo_.valid && !readOnly_;
      DoUndo(windows, window);
      return could ? TRUE : FALSE;
    }
    case EM_EMPTYUNDOBUFFER:
      undo_ = {};
      return 0;
    case EM_SETREADONLY:
      readOnly_ = wParam != 0;
      return TRUE;
    case WM_CUT:
      Cut(windows, window);
      return 0;
    case WM_COPY:
      Copy(windows);
      return 0;
    case WM_PASTE:
      Paste(windows, window);
      return 0;
    case WM_CLEAR:
      Clear(windows, window);
      return 0;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(lines_.size());
    case EM_LINEFROMCHAR: {
      const std::size_t at = wParam == 0xFFFF ? selectionStart() : wParam;
      return static_cast<LRESULT>(LineOf(std::min(at, text_.size())));
    }
    case EM_LINEINDEX: {
      const std::size_t line = wParam == 0xFFFF ? LineOf(caret_) : wParam;
      return line < lines_.size() ? static_cast<LRESULT>(lines_[line].start) : -1;
    }
    case EM_LINELENGTH: {
      const std::size_t at = wParam == 0xFFFF ? caret_ : wParam;
      return static_cast<LRESULT>(lines_[LineOf(std::min(at, text_.size()))].length);
    }
    case EM_LINESCROLL:
      if (multiLine_) Scroll(windows, window, static_cast<int16_t>(LOWORD(lParam)));
      return TRUE;
    case EM_GETFIRSTVISIBLELINE:
      return static_cast<LRESULT>(multiLine_ ? firstVisible_ : 0);
    case WM_VSCROLL: {
      if (!multiLine_) return 0;
      const auto page = static_cast<long>(visibleLines());
      switch (wParam) {
        case SB_LINEUP:
          Scroll(windows, window, -1);
          break;
        case SB_LINEDOWN:
          Scroll(windows, window, 1);
          break;
        case SB_PAGEUP:
          Scroll(windows, window, -page);
          break;
        case SB_PAGEDOWN:
          Scroll(windows, window, page);
          break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
          Scroll(windows, window,
                 static_cast<long>(LOWORD(lParam)) - static_cast<long>(firstVisible_));
          break;
        case SB_TOP:
          Scroll(windows, window, -static_cast<long>(firstVisible_));
          break;
        case SB_BOTTOM:
          Scroll(windows, window, static_cast<long>(lines_.size()));
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_HSCROLL: {
      if (!scrollsAcross_) return 0;
      const int step = widths_['M'];
      const int page = std::max(step, clientWidth_ - 2 * kMargin);
      switch (wParam) {
        case SB_LINEUP:
          ScrollAcross(windows, window, scrollX_ - step);
          break;
        case SB_LINEDOWN:
          ScrollAcross(windows, window, scrollX_ + step);
          break;
        case SB_PAGEUP:
          ScrollAcross(windows, window, scrollX_ - page);
          break;
        case SB_PAGEDOWN:
          ScrollAcross(windows, window, scrollX_ + page);
          break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
          ScrollAcross(windows, window, LOWORD(lParam));
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_KEYDOWN:
      KeyDown(windows, window, wParam);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+Backspace undoes.
      if (wParam == VK_BACK) {
        DoUndo(windows, window);
        return 0;
      }
      return windows.DefWindowProc(window, message, wParam, lParam);
    case WM_SYSCHAR:
      if (wParam == '\b') return 0;
      return windows.DefWindowProc(window, message, wParam, lParam);
    case WM_CHAR:
      Char(windows, window, static_cast<unsigned char>(wParam & 0xFF));
      return 0;
    case WM_LBUTTONDOWN: {
      windows.SetFocus(window);
      POINT point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
      MoveCaret(windows, window, PositionAt(point), (wParam & MK_SHIFT) != 0);
      tracking_ = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (tracking_ && (wParam & MK_LBUTTON)) {
        POINT point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        MoveCaret(windows, window, PositionAt(point), true);
      }
      return 0;
    case WM_LBUTTONUP:
      tracking_ = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      // The word under the pointer.
      POINT point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
      const std::size_t at = PositionAt(point);
      std::size_t start = at;
      while (start > 0 && !IsBlank(text_[start - 1])) --start;
      std::size_t end = at;
      while (end < text_.size() && !IsBlank(text_[end])) ++end;
      SetSelection(windows, window, start, end);
      tracking_ = false;
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
             (multiLine_ ? DLGC_WANTALLKEYS : 0);
    default:
      return windows.DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace corvane
