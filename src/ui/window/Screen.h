#pragma once
// What the window layer needs of the device that shows it: the measures of
// its fonts, the system metrics, the speaker, and the showing of a modal
// dialog while the window layer runs its loop (Dialog.h). The batch and
// console front ends are screens without pixels (HeadlessScreen); the Qt
// front end measures its fonts as Windows measures them.

#include <string_view>

#include "ui/window/WindowTypes.h"

namespace corvane {

class Clipboard;
class WindowSystem;

// Dialog base units: the average character width and the height of a font.
struct DialogUnits {
  int x = 0;
  int y = 0;
};

class Screen {
 public:
  virtual ~Screen() = default;

  // GetDialogBaseUnits: the system font's units.
  virtual DialogUnits SystemFontUnits() const = 0;
  // The units of a dialog template's font.
  virtual DialogUnits FontUnits(std::string_view faceName, int pointSize) const = 0;
  // GetSystemMetrics; by default Windows 3.1's values on VGA.
  virtual int SystemMetric(int index) const;
  // A window manager that moves the activation: a modal window takes it and
  // gives it back to its owner when it closes. Without one (batch and
  // console) the activation moves only when the front end says so.
  virtual bool ManagesActivation() const { return false; }
  // MessageBeep: 0xFFFF (-1) for the standard beep, else the MB_ICON style.
  virtual void Beep(unsigned type) = 0;
  virtual void Flash(HWND /*window*/) {}
  // A modal dialog or box is shown: the window layer runs the message loop
  // until it ends, and the screen feeds it the user's input meanwhile (it
  // may answer it here and then, as a script answers a box). A screen that
  // cannot take an answer ends it with IDCANCEL.
  virtual void ShowModal(WindowSystem& /*windows*/, HWND /*dialog*/) {}
  // The modal dialog has ended (it may be gone already): what the screen
  // showed of it goes.
  virtual void HideModal(WindowSystem& /*windows*/, HWND /*dialog*/) {}
  // Whether the windows' pixels are kept: a screen that shows none (batch,
  // console) spares their memory and the drawing into it. What is drawn is
  // recorded all the same.
  virtual bool KeepsPixels() const { return true; }
  // The advance of one byte's character in a font (an empty face is the
  // system font), for the edit control's caret, wrapping and clicks. By
  // default every character is the font's average width, as a headless
  // screen measures.
  virtual int CharWidth(std::string_view faceName, int pointSize, unsigned char c) const;
  // The host's clipboard, where the screen has one; else the window layer
  // keeps its own.
  virtual Clipboard* HostClipboard() { return nullptr; }
};

// Windows 3.1 on VGA, the values a headless screen answers.
int Windows31VgaMetric(int index);

// A screen without pixels: the system font 8 by 16, dialog fonts 6 by 13
// (8-point "MS Sans Serif" as Windows measures it on VGA), no speaker, and
// modal dialogs that nobody answers (they end with IDCANCEL when the loop
// runs without them ending, or when there is no loop).
class HeadlessScreen : public Screen {
 public:
  DialogUnits SystemFontUnits() const override { return {8, 16}; }
  DialogUnits FontUnits(std::string_view, int) const override { return {6, 13}; }
  void Beep(unsigned) override {}
};

}  // namespace corvane
