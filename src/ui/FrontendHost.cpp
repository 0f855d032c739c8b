#include "ui/FrontendHost.h"

#include "platform/io/SignalPipe.h"

namespace corvane {

std::string_view ModeName(Mode mode) {
  return mode == Mode::Set ? "SET" : "PATH";
}

void FrontendHost::EndBySignal(int signalNumber) {
  if (ActionOfSignal(signalNumber) == SignalAction::EndSession) {
    EndSession(false);
  } else {
    QuitWithoutQuestion();
  }
}

}  // namespace corvane
