/*
 * Puts together the one-line message in which a second copy reports on the copy already running: a
 * head with the process id, a clause chosen by the forwarding state, and a closing full stop.
 */
#include "ui/frontend/RunView.h"

namespace corvane {

std::string SecondCopyNotice(ForwardState state, std::optional<long> runningPid, bool batch) {
  std::string text = "The machine is in use by Corvane (pid " +
                     (runningPid ? std::to_string(*runningPid) : std::string("unknown")) + "): ";
  switch (state) {
    case ForwardState::Forwarded:
      text += batch ? "this copy's -- WORDS were forwarded to it" : "the command line went to it";
      break;
    case ForwardState::NotForwarded:
      text +=
          batch ? "this copy's -- WORDS were not forwarded" : "the command line did not reach it";
      break;
    case ForwardState::NothingToForward:
      text += "this copy had no -- WORDS to forward";
      break;
    // Returns at once, so the head built above is dropped and a copy that runs itself says
    // nothing.
    case ForwardState::None:
      return "";
  }
  if (batch) text += "; requests on this copy's input are not run";
  return text + ".";
}

}  // namespace corvane
