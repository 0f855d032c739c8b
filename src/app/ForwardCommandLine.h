#pragma once
// The second copy's side of instance forwarding: the program's command line
// sent as an execute on the PATH topic of the copy that already runs on the
// machine, after which the second copy ends. A running copy that holds the
// machine but has not registered its service yet (it is starting) is waited
// for, so that no command line is lost in that gap; one that ends before it
// serves (it quit, or died) leaves the machine free, and the second copy
// then tries to become the running copy itself rather than wait for a
// service that will not come.

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

class Ddeml;
class EnginePorts;

constexpr std::string_view kForwardCaption = "Corvane";
constexpr std::string_view kNoClientText = "Could not initialize client!";
constexpr std::string_view kNoServerText = "Could not locate server!";
constexpr std::string_view kForwardTooLongText =
    "The command line is longer than 127 characters; it was not forwarded.";
constexpr std::string_view kForwardTimedOutText =
    "The running copy did not acknowledge the command line within 3000 ms.";

constexpr std::string_view kForwardNoRoomText =
    "The running copy has no room for another DDE conversation; the command line was not "
    "forwarded.";
constexpr std::string_view kForwardLostText =
    "The running copy ended the conversation before it answered the command line.";
constexpr std::string_view kNothingToForwardText = "This copy had no -- WORDS to forward.";

// How long a starting copy is waited for, and the execute's time-out.
constexpr unsigned kForwardWaitMs = 3000;
constexpr unsigned kForwardTimeoutMs = 3000;
// The data handle: 256 bytes that begin with the text and its zero.
constexpr std::size_t kForwardDataSize = 256;

enum class ForwardOutcome {
  Sent,              // acknowledged (or answered) by the running copy
  TimedOut,          // sent, with no answer within the time-out
  NoClient,          // "Could not initialize client!"
  NoServer,          // "Could not locate server!"
  NoRoom,            // the running copy holds as many conversations as it can
  TooLong,           // refused before anything was sent
  Lost,              // the running copy ended the conversation before it answered
  HolderGone,        // nobody holds the machine any more: nothing was sent, no box shown
  NothingToForward,  // a copy without WORDS whose front end forwards none (batch)
};

// The messages go through boxes (no owner, caption "Corvane", exclamation
// icon); a time-out or a lost answer ends without one, as the Part says.
// machineFree is asked while no service answers: true when the copy that
// held the machine has ended (the caller may take the machine then).
ForwardOutcome ForwardCommandLine(Ddeml& ddeml, std::string_view commandLine, EnginePorts& boxes,
                                  unsigned waitMs = kForwardWaitMs,
                                  const std::function<bool()>& machineFree = {});

// What the outcome is called in the batch result's error, none for Sent.
std::string_view ForwardOutcomeText(ForwardOutcome outcome);

}  // namespace corvane
