#pragma once
// The main window on a front end, without an engine: its classes, the
// window with its children, shown and painted once, as start-up leaves it.
// Commands run nothing; a test drives the panes through the main window's
// ports (Append, SetStatusField, MessageBox, ...).

#include "ui/frontend/FrontendScreen.h"
#include "ui/main/MainWindow.h"
#include "ui/window/WindowSystem.h"

namespace corvane::testing {

class TestWindow {
 public:
  explicit TestWindow(FrontendScreen& view, MessageLoop* loop = nullptr)
      : view_(view), windows(view, loop), main(windows) {
    main.RegisterClasses();
    main.SetMessageHandler(WM_CREATE, [this](HWND, UINT, WPARAM, LPARAM) {
      main.CreateChildWindows();
      return 0;
    });
    main.SetRequestListener([&view](WindowRequest request) { view.WindowRequested(request); });
    view.Attach(main);
    main.Create("Normal", SW_SHOWNORMAL);
    windows.PaintInvalidated();
  }
  ~TestWindow() { view_.Detach(); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

 private:
  FrontendScreen& view_;

 public:
  WindowSystem windows;
  MainWindow main;
};

}  // namespace corvane::testing
