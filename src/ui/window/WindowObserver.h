#pragma once
// Told of every change a renderer shows: windows made and gone, their text,
// flags, place, check and selection, the focus and the active window, and
// the invalidation that makes a window paint. A renderer (the console, the
// Qt window) mirrors the model from these.

#include <cstddef>
#include <string_view>

#include "ui/window/WindowTypes.h"

namespace corvane {

enum class WindowChange {
  Created,
  Destroyed,  // told before the window goes, while it can still be read
  Text,
  Enabled,
  Visible,
  Moved,
  Checked,
  Selection,
  Lines,  // a list box's lines
  Focus,  // the window got or lost the focus
  Active,
  Invalidated,
  Menu,  // menu mode began, moved or ended at the window's bar (MenuMode)
};

class WindowObserver {
 public:
  virtual ~WindowObserver() = default;

  virtual void Changed(HWND window, WindowChange change) = 0;
  // An edit control's text changed in place: count characters from `from`
  // were replaced by `inserted` (a WM_SETTEXT replaces the whole text).
  // Told besides Changed(window, Text).
  virtual void TextReplaced(HWND /*window*/, std::size_t /*from*/, std::size_t /*count*/,
                            std::string_view /*inserted*/) {}
};

}  // namespace corvane
