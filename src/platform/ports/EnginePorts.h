#pragma once
// The engine's ports, as one object: everything the engine needs of what
// shows its work (the main window, or a tool's terminal), the Transcript,
// beeps and boxes, the status figures and the window requests.
// Parts of the engine that need less take the small port they use
// (Transcript.h, Alerts.h, StatusFigures.h, WindowRequests.h).

#include <string_view>

#include "platform/ports/Alerts.h"
#include "platform/ports/StatusFigures.h"
#include "platform/ports/Transcript.h"
#include "platform/ports/WindowRequests.h"

namespace corvane {

class EnginePorts : public Transcript, public Alerts, public StatusFigures, public WindowRequests {
 public:
  void AppendError(std::string_view text) override {
    Append(text);
    MessageBeep(Beep::Standard);
  }
  void SetCaption(std::string_view) override {}
};

}  // namespace corvane
