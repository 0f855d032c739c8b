#include "app/ForwardCommandLine.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include "app/DdeServer.h"
#include "platform/dde/Ddeml.h"
#include "platform/ports/EnginePorts.h"

namespace corvane {
namespace {

// A starting copy registers its service within milliseconds of the look
// before; the next look comes as soon.
constexpr auto kRetryPause = std::chrono::milliseconds(5);

}  // namespace

std::string_view ForwardOutcomeText(ForwardOutcome outcome) {
  switch (outcome) {
    case ForwardOutcome::Sent:
      return "";
    case ForwardOutcome::TimedOut:
      return kForwardTimedOutText;
    case ForwardOutcome::NoClient:
      return kNoClientText;
    case ForwardOutcome::NoServer:
      return kNoServerText;
    case ForwardOutcome::NoRoom:
      return kForwardNoRoomText;
    case ForwardOutcome::TooLong:
      return kForwardTooLongText;
    case ForwardOutcome::Lost:
      return kForwardLostText;
    case ForwardOutcome::NothingToForward:
      return kNothingToForwardText;
    case ForwardOutcome::HolderGone:
      return "";
  }
  return "";
}

ForwardOutcome ForwardCommandLine(Ddeml& ddeml, std::string_view commandLine, EnginePorts& boxes,
                                  unsigned waitMs, const std::function<bool()>& machineFree) {
  auto say = [&](std::string_view text) {
    boxes.MessageBox(false, text, kForwardCaption, MB_ICONEXCLAMATION);
  };
  // The running copy would run only a part of it.
  if (commandLine.size() > kDdeExecuteRoom) {
    say(kForwardTooLongText);
    return ForwardOutcome::TooLong;
  }
  std::uint32_t instance = 0;
  if (ddeml.InitializeClient(instance) != DMLERR_NO_ERROR) {
    say(kNoClientText);
    return ForwardOutcome::NoClient;
  }
  HSZ service = ddeml.DdeCreateStringHandle(instance, kDdeServiceName, 0);
  HSZ topic = ddeml.DdeCreateStringHandle(instance, kDdePathTopic, 0);
  auto end = [&] {
    ddeml.DdeFreeStringHandle(instance, service);
    ddeml.DdeFreeStringHandle(instance, topic);
    ddeml.DdeUninitialize(instance);
  };

  // The copy that holds the machine may still be starting, or have its
  // places taken by peers that will go. An execute it never read (it ended
  // first) did not run: the command line goes to whoever holds the machine
  // next, or to none when this copy can take the machine itself.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  std::vector<std::uint8_t> bytes(kForwardDataSize, 0);
  std::copy(commandLine.begin(), commandLine.end(), bytes.begin());
  for (;;) {
    HCONV conversation;
    DdeConnectFailure failure;
    for (;;) {
      conversation = ddeml.DdeConnect(instance, service, topic, nullptr);
      failure = ddeml.LastConnectFailure(instance);
      if (conversation ||
          (failure != DdeConnectFailure::NoServer && failure != DdeConnectFailure::NoRoom) ||
          std::chrono::steady_clock::now() >= deadline)
        break;
      if (failure == DdeConnectFailure::NoServer && machineFree && machineFree()) {
        end();
        return ForwardOutcome::HolderGone;
      }
      std::this_thread::sleep_for(kRetryPause);
    }
    if (!conversation) {
      const bool noRoom = failure == DdeConnectFailure::NoRoom;
      say(noRoom ? kForwardNoRoomText : kNoServerText);
      end();
      return noRoom ? ForwardOutcome::NoRoom : ForwardOutcome::NoServer;
    }

    HDDEDATA data = ddeml.DdeCreateDataHandle(instance, bytes, 0, HSZ{}, CF_TEXT, HDATA_APPOWNED);
    HDDEDATA answer = ddeml.DdeClientTransaction(data, kDataIsHandle, conversation, HSZ{}, CF_TEXT,
                                                 XTYP_EXECUTE, kForwardTimeoutMs, nullptr);
    // The answer itself is not examined; only whether one came.
    const unsigned error = answer ? DMLERR_NO_ERROR : ddeml.DdeGetLastError(instance);
    const bool unread = !answer && ddeml.LastTransactionUnread(instance);
    ddeml.DdeDisconnect(conversation);
    ddeml.DdeFreeDataHandle(data);
    if (unread && std::chrono::steady_clock::now() < deadline) continue;
    end();
    if (error == DMLERR_NO_ERROR || error == DMLERR_NOTPROCESSED) return ForwardOutcome::Sent;
    return error == DMLERR_EXECACKTIMEOUT ? ForwardOutcome::TimedOut : ForwardOutcome::Lost;
  }
}

}  // namespace corvane
