#pragma once
// What the engine needs of a front end: the Transcript (the output pane), the
// pieces of the no-room warning, the status figures and the window requests.
// The batch, console and (later) window front ends implement it.

#include <string_view>

namespace corvane {

// MessageBox styles and answers, with their Windows values.
constexpr unsigned MB_OK = 0x0000;
constexpr unsigned MB_OKCANCEL = 0x0001;
constexpr unsigned MB_ICONHAND = 0x0010;
constexpr unsigned MB_ICONQUESTION = 0x0020;
constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
constexpr unsigned MB_ICONASTERISK = 0x0040;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// MessageBeep(-1) and MessageBeep(MB_ICONASTERISK).
enum class Beep { Standard, Asterisk };

enum class WindowRequest { Hide, Unhide, Minimize, Restore, Close, Help, BeginBusy, EndBusy };

// Status bar figure fields, by control id.
constexpr int ID_NUMDIRS = 103;
constexpr int ID_MAXPATH = 104;
constexpr int ID_PATHSIZE = 105;
constexpr int ID_ENVFREE = 106;
constexpr int ID_ENVSIZE = 107;

constexpr std::string_view kMainCaption = "Corvane v1.31";

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Transcript: Append adds text at the end of the output pane; Clear empties it.
  virtual void Append(std::string_view text) = 0;
  virtual void Clear() = 0;
  // AppendError: the text, then the standard beep.
  void AppendError(std::string_view text) {
    Append(text);
    MessageBeep(Beep::Standard);
  }

  virtual void MessageBeep(Beep beep) = 0;
  // owned: the box belongs to the main window (else it has no owner).
  // Returns IDOK or IDCANCEL.
  virtual int MessageBox(bool owned, std::string_view text, std::string_view caption,
                         unsigned style) = 0;
  virtual void ClearCommandEdit() = 0;
  virtual void FlashWindow() = 0;
  // SetDlgItemInt on one of the status figure fields (ID_NUMDIRS .. ID_ENVSIZE).
  virtual void SetStatusField(int id, int value) = 0;
  virtual void Request(WindowRequest request) = 0;
};

}  // namespace corvane
