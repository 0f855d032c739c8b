#pragma once
// What the engine shows while the machine tool runs a piece of it (the
// locate, the undo of a journal): each beep and message box as a line for
// printing ("beep=standard", "box=caption: text" with CR, LF and a
// backslash written as \r, \n and \\). Every box is answered OK.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ports/EnginePorts.h"

namespace corvane {

class ToolFrontend final : public EnginePorts {
 public:
  void Append(std::string_view) override {}
  void Clear() override {}
  void MessageBeep(Beep beep) override;
  int MessageBox(bool, std::string_view text, std::string_view caption, unsigned) override;
  void ClearCommandEdit() override {}
  void FlashWindow() override {}
  void SetStatusField(int, int) override {}
  void Request(WindowRequest) override {}

  std::vector<std::string> lines;
};

}  // namespace corvane
