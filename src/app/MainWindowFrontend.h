#pragma once
// The main window as the engine's front end: everything goes on to the
// front end that shows it, and the interpreter's close request runs the
// main window's close at once, before the interpreter goes on. Once the
// window is destroyed its panes are gone: text and figures sent to them
// afterwards are lost, as SendMessage to a destroyed window is; beeps, boxes
// and requests still reach the front end.

#include <functional>
#include <string_view>

#include "platform/machine/MemoryLock.h"
#include "ui/FrontendView.h"

namespace corvane {

class MainWindowFrontend : public Frontend {
 public:
  // close: WM_CLOSE sent to the main window.
  MainWindowFrontend(FrontendView& view, std::function<void()> close);

  void Append(std::string_view text) override;
  void Clear() override;
  void MessageBeep(Beep beep) override;
  int MessageBox(bool owned, std::string_view text, std::string_view caption,
                 unsigned style) override;
  void ClearCommandEdit() override;
  void FlashWindow() override;
  void SetStatusField(int id, int value) override;
  void Request(WindowRequest request) override;

  // The machine's memory lock, given up while a box is shown.
  void SetMemoryLock(MemoryLock* lock) { memoryLock_ = lock; }

  // DestroyWindow of the main window.
  void Destroy() { destroyed_ = true; }
  bool destroyed() const { return destroyed_; }
  FrontendView& view() { return view_; }

 private:
  FrontendView& view_;
  std::function<void()> close_;
  bool destroyed_ = false;
  MemoryLock* memoryLock_ = nullptr;
};

}  // namespace corvane
