#pragma once
// The "listbox" control: lines kept in the order of Lstrcmpi when the list
// is LBS_SORT, one selection, the LBN_ notifications to its parent
// (LBS_NOTIFY), and WM_VKEYTOITEM to its parent for the keys
// (LBS_WANTKEYBOARDINPUT).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/window/WindowSystem.h"

namespace corvane {

class ListBoxModel final : public ControlModel {
 public:
  explicit ListBoxModel(uint32_t style);
  LRESULT Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
               LPARAM lParam) override;

  const std::vector<std::string>& lines() const { return lines_; }
  // LB_GETCURSEL: -1 when no line is selected.
  int selected() const { return selected_; }
  int itemHeight() const { return itemHeight_; }
  // The line under a point of the client area, or -1 below the last one.
  int LineAt(POINT point) const;

 private:
  void Select(WindowSystem& windows, HWND window, int index, bool notify);
  int Insert(WindowSystem& windows, HWND window, int index, std::string text);
  int Find(std::string_view prefix, int start) const;

  std::vector<std::string> lines_;
  int selected_ = -1;
  int top_ = 0;
  int itemHeight_ = 16;
  uint32_t style_;
};

}  // namespace corvane
