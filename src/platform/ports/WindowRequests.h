#pragma once
// What the engine asks of the main window itself: the interpreter's window
// requests, the pieces of the no-room warning that touch the window, and
// the caption (which a DDE execute replaces while it runs).

#include <string_view>

namespace corvane {

enum class WindowRequest { Hide, Unhide, Minimize, Restore, Close, Help, BeginBusy, EndBusy };

constexpr std::string_view kMainCaption = "Corvane v1.31";

class WindowRequests {
 public:
  virtual ~WindowRequests() = default;

  virtual void Request(WindowRequest request) = 0;
  // Empties the command edit box.
  virtual void ClearCommandEdit() = 0;
  virtual void FlashWindow() = 0;
  // SetWindowText of the main window.
  virtual void SetCaption(std::string_view caption) = 0;
};

}  // namespace corvane
