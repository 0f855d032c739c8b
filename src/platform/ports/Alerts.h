#pragma once
// Beeps and message boxes: all that the locator, the switch and the start-up
// checks need of a front end.

#include <string_view>

namespace corvane {

// MessageBox styles and answers, with their Windows values.
constexpr unsigned MB_OK = 0x0000;
constexpr unsigned MB_OKCANCEL = 0x0001;
constexpr unsigned MB_YESNOCANCEL = 0x0003;
constexpr unsigned MB_YESNO = 0x0004;
constexpr unsigned MB_TYPEMASK = 0x000F;
constexpr unsigned MB_ICONHAND = 0x0010;
constexpr unsigned MB_ICONQUESTION = 0x0020;
constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
constexpr unsigned MB_ICONASTERISK = 0x0040;
constexpr unsigned MB_ICONMASK = 0x00F0;
constexpr unsigned MB_DEFBUTTON2 = 0x0100;
constexpr unsigned MB_DEFBUTTON3 = 0x0200;
constexpr unsigned MB_DEFMASK = 0x0F00;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// MessageBeep(-1) and MessageBeep(MB_ICONASTERISK).
enum class Beep { Standard, Asterisk };

class Alerts {
 public:
  virtual ~Alerts() = default;

  virtual void MessageBeep(Beep beep) = 0;
  // owned: the box belongs to the main window (else it has no owner).
  // Returns the id of the button that closed it (IDOK, IDCANCEL, ...).
  virtual int MessageBox(bool owned, std::string_view text, std::string_view caption,
                         unsigned style) = 0;
};

}  // namespace corvane
