#pragma once
// The Transcript: the output pane of the main window and the sink of every
// engine message.

#include <string_view>

namespace corvane {

class Transcript {
 public:
  virtual ~Transcript() = default;

  // EM_REPLACESEL with the caret at the end: the text is added at the end.
  virtual void Append(std::string_view text) = 0;
  // The text, then the standard beep.
  virtual void AppendError(std::string_view text) = 0;
  // WM_SETTEXT with "": the pane is emptied.
  virtual void Clear() = 0;
};

}  // namespace corvane
