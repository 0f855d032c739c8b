#pragma once
// A front end that shows nothing, so that a benchmark pays for no transcript.

#include "platform/ports/EnginePorts.h"

namespace corvane {

class NullFrontend : public EnginePorts {
 public:
  void Append(std::string_view) override {}
  void Clear() override {}
  void MessageBeep(Beep) override {}
  int MessageBox(bool, std::string_view, std::string_view, unsigned) override { return IDOK; }
  void ClearCommandEdit() override {}
  void FlashWindow() override {}
  void SetStatusField(int, int) override {}
  void Request(WindowRequest) override {}
};

}  // namespace corvane
