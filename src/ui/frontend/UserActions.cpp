/*
 * Turns a signal from the host into one of two endings the application implements.
 */
#include "ui/frontend/UserActions.h"

#include "platform/io/SignalPipe.h"

namespace corvane {

void UserActions::EndBySignal(int signalNumber) {
  if (ActionOfSignal(signalNumber) == SignalAction::EndSession) {
    EndSession(false);
  } else {
    QuitWithoutQuestion();
  }
}

}  // namespace corvane
