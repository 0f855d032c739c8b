/*
 * Keeps a combo box's lines, selection, scroll position and dropped state, and translates between
 * the CB_ messages and the child edit control. Proc is the entry for the window's messages;
 * EditProc sits in front of the edit control's own procedure, so that keys typed there reach the
 * same Key method. Changes of selection go through Select and opening or closing through Drop,
 * which tell the screen first and the parent afterwards, except that CBN_DROPDOWN goes out before
 * the list opens. WM_CREATE must come first, as it measures the font and makes the edit field.
 */
#include "ui/window/ComboBoxControl.h"

#include <algorithm>
#include <cstring>

#include "ui/window/Dialog.h"
#include "ui/window/StandardControls.h"

namespace corvane {
namespace {

// The field is a line of the font with a border and a little room.
constexpr int kFieldPadding = 7;

}  // namespace

ComboBoxModel::ComboBoxModel(uint32_t style) : style_(style) {}

POINT ComboBoxModel::FieldPoint() const {
  return {1, 1};
}

POINT ComboBoxModel::LinePoint(int index) const {
  return {1, fieldHeight_ + (index - top_) * itemHeight_ + 1};
}

// Answers -1 for a point on the field or past the last line; callers take that as no line hit.
int ComboBoxModel::LineAt(POINT point) const {
  if (point.y < fieldHeight_ || itemHeight_ <= 0) return -1;
  const int index = top_ + (point.y - fieldHeight_) / itemHeight_;
  return index < static_cast<int>(lines_.size()) ? index : -1;
}

int ComboBoxModel::Find(std::string_view prefix, int start) const {
  const int found = FindLineStartingWith(lines_, prefix, start);
  return found < 0 ? CB_ERR : found;
}

// Copies the selected line, or nothing when there is no selection, into the field and into text_.
// The edit control's text is selected whole, so that typing replaces it.
void ComboBoxModel::ShowSelected(WindowSystem& windows) {
  const std::string line =
      selected_ >= 0 ? lines_[static_cast<std::size_t>(selected_)] : std::string();
  if (edit_) {
    windows.SetWindowText(edit_, line);
    windows.SendMessage(edit_, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  }
  text_ = line;
}

// An index past the end clears the selection. The list scrolls just far enough to show the line:
// with 5 lines visible from 0, selecting 7 makes top_ 7 - 5 + 1 = 3. Messages from the program
// pass notify as false; the user's keys and clicks pass true.
void ComboBoxModel::Select(WindowSystem& windows, HWND window, int index, bool notify) {
  if (index >= static_cast<int>(lines_.size())) index = -1;
  const bool changed = index != selected_;
  selected_ = index;
  if (selected_ >= 0) {
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + visibleLines()) top_ = selected_ - visibleLines() + 1;
  }
  ShowSelected(windows);
  windows.Notify(window, WindowChange::Selection);
  windows.InvalidateRect(window, true);
  // Sent last, because the parent's handler may query the combo box or destroy it; no member is
  // touched after this.
  if (notify && changed) windows.NotifyParent(window, CBN_SELCHANGE);
}

void ComboBoxModel::Drop(WindowSystem& windows, HWND window, bool open) {
  if (type() == CBS_SIMPLE || open == dropped_) return;
  // The parent hears of it before the list shows, so that it may fill it.
  if (open) windows.NotifyParent(window, CBN_DROPDOWN);
  // The parent may have destroyed the combo box while handling CBN_DROPDOWN, so the window is
  // checked before the members are written.
  if (!windows.IsWindow(window)) return;
  dropped_ = open;
  windows.Notify(window, WindowChange::Selection);
  windows.InvalidateRect(window, true);
  if (!open) windows.NotifyParent(window, CBN_CLOSEUP);
}

int ComboBoxModel::Insert(WindowSystem& windows, HWND window, int index, std::string text) {
  if (index < 0 || index > static_cast<int>(lines_.size())) index = static_cast<int>(lines_.size());
  lines_.insert(lines_.begin() + index, std::move(text));
  if (selected_ >= index) ++selected_;
  windows.Notify(window, WindowChange::Lines);
  windows.InvalidateRect(window, true);
  return index;
}

// Answers true when the key is used up. EditProc then keeps it from the edit control, and Proc
// stops there.
bool ComboBoxModel::Key(WindowSystem& windows, HWND window, UINT message, WPARAM key) {
  const auto count = static_cast<int>(lines_.size());
  if ((message == WM_SYSKEYDOWN && (key == VK_DOWN || key == VK_UP)) ||
      (message == WM_KEYDOWN && key == VK_F4)) {
    Drop(windows, window, !dropped_);
    return true;
  }
  if (message != WM_KEYDOWN) return false;
  switch (key) {
    case VK_RETURN:
    case VK_ESCAPE:
      // With the list up, Enter and Escape are not the combo box's and go on to the caller.
      if (!dropped_) return false;
      Drop(windows, window, false);
      return true;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      if (count == 0) return true;
      const int step = key == VK_UP      ? -1
                       : key == VK_DOWN  ? 1
                       : key == VK_PRIOR ? -visibleLines()
                                         : visibleLines();
      // Without a selection the start lies just outside the list, so that Down lands on 0 (-1 + 1)
      // and Up on the last line (count - 1). The clamp below keeps page steps within the lines.
      const int from = selected_ < 0 ? (step < 0 ? count : -1) : selected_;
      Select(windows, window, std::clamp(from + step, 0, count - 1), true);
      return true;
    }
    case VK_HOME:
    case VK_END:
      // With an edit field, Home and End are left to it for moving the caret.
      if (type() != CBS_DROPDOWNLIST || count == 0) return false;
      Select(windows, window, key == VK_HOME ? 0 : count - 1, true);
      return true;
    default:
      return false;
  }
}

LRESULT ComboBoxModel::EditProc(WindowSystem& windows, HWND combo, HWND edit, UINT message,
                                WPARAM wParam, LPARAM lParam) {
  // The field passes the combo box's keys on to it.
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && Key(windows, combo, message, wParam))
    return 0;
  if (message == WM_CHAR && dropped_ && (wParam == '\r' || wParam == 27)) return 0;
  LRESULT result = windows.CallWindowProc(editProc_, edit, message, wParam, lParam);
  // While the list is down the field asks for its keys. In Windows this is the same bit as
  // DLGC_WANTALLKEYS, which DialogKey tests, so Enter and Escape close the list and not the
  // dialog.
  if (message == WM_GETDLGCODE && dropped_) result |= DLGC_WANTMESSAGE;
  return result;
}

LRESULT ComboBoxModel::Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  // Read as signed 16 bits, so that a wParam of 0xFFFF is -1: append for CB_INSERTSTRING, no
  // selection for CB_SETCURSEL.
  const auto index = static_cast<int16_t>(wParam);
  const auto count = static_cast<int>(lines_.size());
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
      // The combo box measures in its dialog's font when it has one. That works during WM_CREATE
      // because the dialog's model is attached before its controls are created.
      DialogUnits units = windows.screen().SystemFontUnits();
      if (auto* dialog = windows.ModelOf<DialogModel>(windows.TopLevelOf(window)))
        units = windows.screen().FontUnits(dialog->faceName(), dialog->pointSize());
      itemHeight_ = units.y;
      fieldHeight_ = itemHeight_ + kFieldPadding;
      buttonWidth_ = windows.GetSystemMetrics(SM_CXVSCROLL);
      const int width = create ? create->cx : 0;
      const int height = create ? create->cy : 0;
      // The height given at creation covers field and list together: 100 with lines of 13 leaves
      // 100 - 20 = 80 for the list, 6 whole lines. It is taken here, before the window is shrunk
      // to its field, and is at least one line.
      listHeight_ = std::max(itemHeight_, height - fieldHeight_);
      if (type() != CBS_DROPDOWNLIST) {
        const int editWidth = type() == CBS_SIMPLE ? width : width - buttonWidth_;
        edit_ =
            windows.CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0,
                                 0, std::max(0, editWidth), fieldHeight_, window, kComboEditId);
        // The old procedure is kept for EditProc to call. The lambda holds this model and the
        // window system by address, so both must outlive the subclassed edit control.
        editProc_ = windows.SubclassWindow(
            edit_, [this, &windows, window](HWND h, UINT m, WPARAM w, LPARAM l) {
              return EditProc(windows, window, h, m, w, l);
            });
      }
      // A drop-down combo box is as high as its field; the list drops below.
      if (type() != CBS_SIMPLE && create)
        windows.MoveWindow(window, create->x, create->y, width, fieldHeight_, false);
      return 0;
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      const char* text = ParamText(lParam);
      std::string line = text ? std::string(text) : std::string();
      int at = message == CB_INSERTSTRING ? index : count;
      // Only CB_ADDSTRING sorts; CB_INSERTSTRING puts the line where it is told, even with
      // CBS_SORT.
      if (message == CB_ADDSTRING && (style_ & CBS_SORT)) at = SortedPlaceOf(lines_, line);
      return Insert(windows, window, at, std::move(line));
    }
    case CB_DELETESTRING:
      if (index < 0 || index >= count) return CB_ERR;
      lines_.erase(lines_.begin() + index);
      // The selection follows its line: with 4 selected, deleting 2 makes it 3. Deleting the
      // selected line leaves none selected.
      if (selected_ == index) {
        selected_ = -1;
        windows.Notify(window, WindowChange::Selection);
      } else if (selected_ > index) {
        --selected_;
      }
      windows.Notify(window, WindowChange::Lines);
      windows.InvalidateRect(window, true);
      return static_cast<LRESULT>(lines_.size());
    case CB_RESETCONTENT:
      lines_.clear();
      selected_ = -1;
      top_ = 0;
      // Needs selected_ at -1 already, so that it empties the field and does not index the cleared
      // lines.
      ShowSelected(windows);
      windows.Notify(window, WindowChange::Lines);
      windows.Notify(window, WindowChange::Selection);
      windows.InvalidateRect(window, true);
      return 0;
    case CB_GETCOUNT:
      return count;
    case CB_GETCURSEL:
      return selected_ < 0 ? CB_ERR : selected_;
    case CB_SETCURSEL:
      // An index out of range clears the selection and answers CB_ERR, also when -1 was passed to
      // clear it on purpose.
      if (index < 0 || index >= count) {
        Select(windows, window, -1, false);
        return CB_ERR;
      }
      Select(windows, window, index, false);
      return index;
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN: {
      if (index < 0 || index >= count) return CB_ERR;
      const std::string& line = lines_[static_cast<std::size_t>(index)];
      // The caller's buffer must hold the line and a closing null: the length CB_GETLBTEXTLEN
      // gives, plus one. Without a buffer only the length is answered.
      if (char* buffer = message == CB_GETLBTEXT ? ParamBuffer(lParam) : nullptr) {
        std::memcpy(buffer, line.data(), line.size());
        buffer[line.size()] = '\0';
      }
      return static_cast<LRESULT>(line.size());
    }
    case CB_SELECTSTRING:
    case CB_FINDSTRING: {
      const char* text = ParamText(lParam);
      const int found = count == 0 ? CB_ERR : Find(text ? text : "", index);
      if (found != CB_ERR && message == CB_SELECTSTRING) Select(windows, window, found, false);
      return found;
    }
    case CB_SHOWDROPDOWN:
      Drop(windows, window, wParam != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return dropped_ ? TRUE : FALSE;
    case CB_LIMITTEXT:
      return edit_ ? windows.SendMessage(edit_, EM_LIMITTEXT, wParam, 0) : CB_ERR;
    case CB_GETEDITSEL:
      return edit_ ? windows.SendMessage(edit_, EM_GETSEL, 0, 0) : CB_ERR;
    case CB_SETEDITSEL:
      return edit_ ? windows.SendMessage(edit_, EM_SETSEL, 0, lParam) : CB_ERR;
    case WM_SETTEXT:
      if (edit_) return windows.SendMessage(edit_, WM_SETTEXT, wParam, lParam);
      text_ = ParamText(lParam) ? std::string(ParamText(lParam)) : std::string();
      windows.Notify(window, WindowChange::Text);
      return TRUE;
    case WM_GETTEXT: {
      if (edit_) return windows.SendMessage(edit_, WM_GETTEXT, wParam, lParam);
      char* buffer = ParamBuffer(lParam);
      if (!buffer || wParam == 0) return 0;
      // The room includes the closing null: "abcdef" with wParam 4 copies "abc" and answers 3. A
      // wParam of 0 has returned above, so the subtraction cannot wrap.
      const std::size_t n = std::min<std::size_t>(text_.size(), wParam - 1u);
      std::memcpy(buffer, text_.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(text_.size());
    case WM_COMMAND:
      // The edit field's changes, as the combo box's.
      if (edit_ && LOWORD(lParam) == edit_) {
        if (HIWORD(lParam) == EN_CHANGE) {
          // Copied before the parent is told, so that a CBN_EDITCHANGE handler asking for the text
          // length gets the new one.
          text_ = windows.GetWindowText(edit_);
          windows.Notify(window, WindowChange::Text);
          windows.NotifyParent(window, CBN_EDITCHANGE);
        } else if (HIWORD(lParam) == EN_UPDATE) {
          windows.NotifyParent(window, CBN_EDITUPDATE);
        }
      }
      return 0;
    case WM_SETFOCUS:
      if (edit_) {
        windows.SendMessage(edit_, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        windows.SetFocus(edit_);
      }
      return 0;
    case WM_KILLFOCUS:
      // Focus moving into the combo box's own edit field is not a loss and leaves the list as it
      // is.
      if (static_cast<HWND>(wParam) != edit_) Drop(windows, window, false);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (Key(windows, window, message, wParam)) return 0;
      // A system key the combo box does not use still gets its default handling.
      return message == WM_SYSKEYDOWN ? windows.DefWindowProc(window, message, wParam, lParam) : 0;
    case WM_CHAR: {
      const auto c = static_cast<char>(wParam & 0xFF);
      // Letters select only in a drop-down list. The unsigned cast keeps characters from 0x80 up
      // from counting as negative and being dropped with the control characters.
      if (type() != CBS_DROPDOWNLIST || count == 0 || static_cast<unsigned char>(c) < 0x20)
        return 0;
      const int found = Find(std::string_view(&c, 1), selected_);
      if (found != CB_ERR) Select(windows, window, found, true);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
      if (windows.GetFocus() != window && windows.GetFocus() != edit_) windows.SetFocus(window);
      if (point.y < fieldHeight_) {
        // The field of a drop-down list, or the button beside an edit field.
        const RECT client = windows.GetClientRect(window);
        if (type() == CBS_DROPDOWNLIST || point.x >= client.right - buttonWidth_)
          Drop(windows, window, !dropped_);
        return 0;
      }
      if (!dropped_ && type() != CBS_SIMPLE) return 0;
      const int line = LineAt(point);
      if (line >= 0) Select(windows, window, line, true);
      if (message == WM_LBUTTONDBLCLK && type() == CBS_SIMPLE && line >= 0)
        windows.NotifyParent(window, CBN_DBLCLK);
      // CBN_SELCHANGE or CBN_DBLCLK may have led the parent to destroy the window, hence the
      // check. A click below the last line closes the list too, with the selection unchanged.
      if (windows.IsWindow(window)) Drop(windows, window, false);
      return 0;
    }
    case WM_VSCROLL: {
      // The list's scroll bar: the first line it shows.
      const int last = std::max(0, count - visibleLines());
      int top = top_;
      if (wParam == SB_LINEUP) top -= 1;
      if (wParam == SB_LINEDOWN) top += 1;
      if (wParam == SB_PAGEUP) top -= visibleLines();
      if (wParam == SB_PAGEDOWN) top += visibleLines();
      if (wParam == SB_THUMBPOSITION || wParam == SB_THUMBTRACK) top = LOWORD(lParam);
      top = std::clamp(top, 0, last);
      if (top != top_) {
        top_ = top;
        windows.Notify(window, WindowChange::Selection);
        windows.InvalidateRect(window, true);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (dropped_ ? DLGC_WANTMESSAGE : 0);
    default:
      return windows.DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace corvane
