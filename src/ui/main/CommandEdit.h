#pragma once
// The command edit box's own keys: DIRKEEPCOMMANDPROC replaces the edit
// control's procedure and passes on what it does not handle.

#include "ui/window/WindowSystem.h"

namespace corvane {

class MainWindow;

class CommandEdit {
 public:
  explicit CommandEdit(MainWindow& main) : main_(main) {}

  // Subclasses the edit control, keeping its procedure.
  void Install(HWND edit);
  LRESULT DIRKEEPCOMMANDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  MainWindow& main_;
  WNDPROC editProc_;
};

}  // namespace corvane
