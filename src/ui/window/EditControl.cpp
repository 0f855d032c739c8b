#include "ui/window/EditControl.h"

#include <algorithm>
#include <cstring>

namespace corvane {

EditModel::EditModel(uint32_t style)
    : multiLine_((style & ES_MULTILINE) != 0), readOnly_((style & ES_READONLY) != 0) {}

void EditModel::Replace(WindowSystem& windows, HWND window, std::string_view text) {
  std::size_t start = std::min(selStart_, selEnd_);
  std::size_t end = std::max(selStart_, selEnd_);
  std::size_t kept = text_.size() - (end - start);
  // What does not fit under the limit is not inserted, and the parent is
  // told so.
  std::size_t room = limit_ > kept ? limit_ - kept : 0;
  bool cut = text.size() > room;
  if (cut) text = text.substr(0, room);
  if (!text.empty() || end > start) {
    text_.replace(start, end - start, text);
    selStart_ = selEnd_ = start + text.size();
    windows.NotifyTextReplaced(window, start, end - start, text);
    windows.InvalidateRect(window, true);
    windows.NotifyParent(window, EN_CHANGE);
  }
  if (cut) windows.NotifyParent(window, EN_MAXTEXT);
}

LRESULT EditModel::Proc(WindowSystem& windows, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (create) text_ = std::string(create->lpszName.substr(0, create->lpszName.find('\0')));
      return 0;
    }
    case WM_SETTEXT: {
      // WM_SETTEXT is not bound by the limit of typing, as on Windows.
      const char* text = ParamText(lParam);
      std::size_t old = text_.size();
      text_ = text ? std::string(text) : std::string();
      selStart_ = selEnd_ = 0;
      windows.NotifyTextReplaced(window, 0, old, text_);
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
      return MAKELRESULT(static_cast<uint16_t>(std::min<std::size_t>(selStart_, 0xFFFF)),
                         static_cast<uint16_t>(std::min<std::size_t>(selEnd_, 0xFFFF)));
    case EM_SETSEL: {
      uint16_t start = LOWORD(lParam);
      uint16_t end = HIWORD(lParam);
      if (start == 0xFFFF) {
        selStart_ = selEnd_ = std::min(selEnd_, text_.size());
        return TRUE;
      }
      selStart_ = std::min<std::size_t>(start, text_.size());
      selEnd_ = end == 0xFFFF ? text_.size() : std::min<std::size_t>(end, text_.size());
      return TRUE;
    }
    case EM_REPLACESEL: {
      const char* text = ParamText(lParam);
      Replace(windows, window, text ? std::string_view(text) : std::string_view());
      return 0;
    }
    case EM_LIMITTEXT:
      limit_ = wParam == 0 ? kMaxLimit : wParam;
      return 0;
    case EM_SETTABSTOPS: {
      const int* stops = reinterpret_cast<const int*>(lParam);
      tabStops_.assign(stops, stops + (stops ? wParam : 0));
      return TRUE;
    }
    case WM_CHAR: {
      if (readOnly_) return 0;
      auto c = static_cast<unsigned char>(wParam & 0xFF);
      if (c == '\b') {
        if (selStart_ == selEnd_ && selStart_ > 0) selStart_ = selStart_ - 1;
        Replace(windows, window, "");
        return 0;
      }
      if (c == '\r' && multiLine_) {
        Replace(windows, window, "\r\n");
        return 0;
      }
      if (c < 0x20 && !(c == '\t' && multiLine_)) return 0;
      char typed = static_cast<char>(c);
      Replace(windows, window, std::string_view(&typed, 1));
      return 0;
    }
    case WM_LBUTTONDOWN:
      windows.SetFocus(window);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
             (multiLine_ ? DLGC_WANTALLKEYS : 0);
    default:
      return windows.DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace corvane
