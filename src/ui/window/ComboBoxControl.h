#pragma once
// The "combobox" control, as Windows 3.1's: CBS_SIMPLE (an edit field over
// a list always shown), CBS_DROPDOWN (an edit field and a list that drops
// down) and CBS_DROPDOWNLIST (the selected line in a field and a list that
// drops down). The CB_ messages, the CBN_ notifications to the parent, and
// the keys: Alt+Down, Alt+Up or F4 open and close the list, the arrows
// change the selection, Enter and Escape close it; a letter selects the
// next line that begins with it in a drop-down list. The edit field is a
// child "edit" control with the id 1001.
//
// The window's rectangle is the field; the list that drops down lies
// below it, where the template's height reached.

#include <string>
#include <vector>

#include "ui/window/WindowSystem.h"

namespace corvane {

class ComboBoxModel final : public ControlModel {
 public:
  explicit ComboBoxModel(uint32_t style);
  LRESULT Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
               LPARAM lParam) override;
  const std::string* OwnText() const override { return &text_; }

  uint32_t type() const { return style_ & CBS_TYPEMASK; }
  const std::vector<std::string>& lines() const { return lines_; }
  int selected() const { return selected_; }
  bool dropped() const { return dropped_; }
  HWND edit() const { return edit_; }
  int itemHeight() const { return itemHeight_; }
  int fieldHeight() const { return fieldHeight_; }
  // The height of the list (dropped, or always shown in a simple combo).
  int listHeight() const { return listHeight_; }
  int topLine() const { return top_; }
  int visibleLines() const { return std::max(1, listHeight_ / std::max(1, itemHeight_)); }
  // The width of the button that drops the list down.
  int buttonWidth() const { return buttonWidth_; }
  // Points of the window's client area that a click on the field, or on a
  // line of the list, falls on (the list lies below the field).
  POINT FieldPoint() const;
  POINT LinePoint(int index) const;
  int LineAt(POINT point) const;

 private:
  void Select(WindowSystem& windows, HWND window, int index, bool notify);
  void Drop(WindowSystem& windows, HWND window, bool open);
  int Insert(WindowSystem& windows, HWND window, int index, std::string text);
  int Find(std::string_view prefix, int start) const;
  void ShowSelected(WindowSystem& windows);
  bool Key(WindowSystem& windows, HWND window, UINT message, WPARAM key);
  LRESULT EditProc(WindowSystem& windows, HWND combo, HWND edit, UINT message, WPARAM wParam,
                   LPARAM lParam);

  uint32_t style_;
  std::vector<std::string> lines_;
  std::string text_;
  int selected_ = -1;
  int top_ = 0;
  bool dropped_ = false;
  HWND edit_ = 0;
  WNDPROC editProc_;
  int itemHeight_ = 13;
  int fieldHeight_ = 20;
  int listHeight_ = 0;
  int buttonWidth_ = 17;
};

}  // namespace corvane
