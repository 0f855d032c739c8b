#pragma once
// The "edit" control: single- and multi-line, read-only, the text limit
// of what may be typed (EM_LIMITTEXT), the selection that EM_REPLACESEL
// replaces, tab stops, typing and Backspace.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/window/WindowSystem.h"

namespace corvane {

class EditModel : public ControlModel {
 public:
  // The default limit of what may be typed, and the most an edit control's
  // text can hold (EM_LIMITTEXT with 0): 64 KB with its closing zero.
  static constexpr std::size_t kDefaultLimit = 30000;
  static constexpr std::size_t kMaxLimit = 65535;

  explicit EditModel(uint32_t style);
  LRESULT Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
               LPARAM lParam) override;

  const std::string* OwnText() const override { return &text_; }
  const std::string& text() const { return text_; }
  std::size_t limit() const { return limit_; }
  bool multiLine() const { return multiLine_; }
  bool readOnly() const { return readOnly_; }
  std::size_t selectionStart() const { return selStart_; }
  std::size_t selectionEnd() const { return selEnd_; }
  const std::vector<int>& tabStops() const { return tabStops_; }

 private:
  void Replace(WindowSystem& windows, HWND window, std::string_view text);

  std::string text_;
  std::size_t selStart_ = 0;
  std::size_t selEnd_ = 0;
  std::size_t limit_ = kDefaultLimit;
  bool multiLine_;
  bool readOnly_;
  std::vector<int> tabStops_;
};

}  // namespace corvane
