#include "tool/DdeTool.h"

#include <poll.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>

#include "platform/Version.h"
#include "platform/dde/Ddeml.h"
#include "platform/io/SignalPipe.h"
#include "platform/machine/folder/DefaultMachine.h"

namespace corvane {
namespace {

struct DdeToolCall {
  std::optional<std::filesystem::path> machine;
  std::string service;
  std::string topic;
  std::string action;  // "request", "execute" or "watch"
  std::string argument;
  std::optional<unsigned long> count;  // watch: notices before the end
  bool help = false;
  bool version = false;
};

// The call, or what is wrong with the arguments.
Result<DdeToolCall> Parse(const std::vector<std::string>& args) {
  DdeToolCall call;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (words.empty() && (arg == "--help" || arg == "-h")) {
      call.help = true;
      return call;
    }
    if (words.empty() && arg == "--version") {
      call.version = true;
      return call;
    }
    if (words.empty() && arg == "--machine") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Error{"--machine needs a folder"};
      call.machine = args[++i];
      continue;
    }
    if (arg == "--count" || arg.starts_with("--count=")) {
      std::string number;
      if (arg == "--count") {
        if (i + 1 >= args.size()) return Error{"--count needs a number"};
        number = args[++i];
      } else {
        number = arg.substr(8);
      }
      if (number.empty() || number.size() > 9 ||
          number.find_first_not_of("0123456789") != std::string::npos || std::stoul(number) == 0)
        return Error{"--count needs a number from 1 on"};
      call.count = std::stoul(number);
      continue;
    }
    if (words.empty() && arg.starts_with("--machine=")) {
      call.machine = arg.substr(10);
      if (call.machine->empty()) return Error{"--machine needs a folder"};
      continue;
    }
    words.push_back(arg);
  }
  if (words.size() != 4)
    return Error{
        "expected SERVICE TOPIC request ITEM, SERVICE TOPIC execute TEXT, or SERVICE TOPIC "
        "watch ITEM"};
  call.service = words[0];
  call.topic = words[1];
  call.action = words[2];
  call.argument = words[3];
  if (call.action != "request" && call.action != "execute" && call.action != "watch")
    return Error{"unknown action '" + call.action + "' (request, execute or watch)"};
  if (call.count && call.action != "watch") return Error{"--count goes with watch only"};
  for (const std::string* name : {&call.service, &call.topic}) {
    if (name->empty() || name->size() > 255)
      return Error{"a service and a topic are names of 1 to 255 characters"};
  }
  if (call.action != "execute" && (call.argument.empty() || call.argument.size() > 255))
    return Error{"an item is a name of 1 to 255 characters"};
  return call;
}

// Holds a hot link on the item and prints each value as it comes.
int Watch(Ddeml& ddeml, std::uint32_t instance, HCONV conversation, const DdeToolCall& call,
          std::vector<std::string>& arrived, std::ostream& out, std::ostream& err) {
  HSZ item = ddeml.DdeCreateStringHandle(instance, call.argument, 0);
  if (!ddeml.DdeClientTransaction(std::span<const std::uint8_t>(), conversation, item, CF_TEXT,
                                  XTYP_ADVSTART, kDdeToolTimeoutMs, nullptr)) {
    switch (ddeml.DdeGetLastError(instance)) {
      case DMLERR_ADVACKTIMEOUT:
        err << "corvane-dde: " << call.service << " did not answer within 3000 ms\n";
        return kDdeToolTimedOut;
      case DMLERR_NOTPROCESSED:
        err << "corvane-dde: " << call.service << " refused the item " << call.argument << " on "
            << call.topic << "\n";
        return kDdeToolTopicRefused;
      default:
        err << "corvane-dde: " << call.service << " ended the conversation before it answered\n";
        return kDdeToolNoServer;
    }
  }
  // An interrupt ends the watch as its count does.
  auto installed = SignalPipe::Install();
  if (!installed) {
    err << "corvane-dde: " << installed.error() << "\n";
    return kDdeToolNotDone;
  }
  SignalPipe& signals = **installed;
  unsigned long printed = 0;
  for (;;) {
    Ddeml::AdviseDelivery delivery = ddeml.DeliverAdvise(conversation, 0);
    for (const std::string& value : arrived) {
      out << value << "\n";
      if (call.count && ++printed == *call.count) {
        out.flush();
        ddeml.DdeDisconnect(conversation);
        return kDdeToolDone;
      }
    }
    out.flush();
    arrived.clear();
    if (delivery == Ddeml::AdviseDelivery::Ended) {
      err << "corvane-dde: " << call.service << " went away\n";
      return kDdeToolServerGone;
    }
    pollfd waits[2] = {{ddeml.ConversationSocket(conversation), POLLIN, 0},
                       {signals.fd(), POLLIN, 0}};
    if (poll(waits, 2, -1) < 0 && errno != EINTR) return kDdeToolServerGone;
    if (waits[1].revents & POLLIN) {
      ddeml.DdeDisconnect(conversation);
      return kDdeToolDone;
    }
  }
}

}  // namespace

std::string DdeToolHelp() {
  return "Usage: corvane-dde [--machine DIR] SERVICE TOPIC request ITEM\n"
         "       corvane-dde [--machine DIR] SERVICE TOPIC execute TEXT\n"
         "       corvane-dde [--machine DIR] [--count N] SERVICE TOPIC watch ITEM\n"
         "\n"
         "Talks DDE with a program on a simulated Windows 3.1 machine (the default\n"
         "machine unless --machine names one): a request prints the data's text (up\n"
         "to its first zero byte) and a line end; an execute sends TEXT, one argument,\n"
         "with its zero byte. Corvane serves the service Corvane with the topics PATH\n"
         "and SET (request: a variable's NAME=value; execute: a path command line or\n"
         "an assignment) and System.\n"
         "\n"
         "A watch holds an advise link on ITEM and prints each new value, one line\n"
         "each, as it comes, until --count N values have come or it is interrupted.\n"
         "Corvane serves links on the service CorvaneWatch: on topic SET for any\n"
         "variable (corvane-dde CorvaneWatch SET watch NAME), on topic PATH for the\n"
         "item PATH; each value is the variable's NAME=value, an empty line when it\n"
         "is not set. The item Changes on its System topic is the log of changes\n"
         "since Corvane started and the difference from its start-up environment.\n"
         "\n"
         "Exit codes: 0 done, 1 no data or not acknowledged, 2 bad arguments, 3 no\n"
         "server, 4 topic (or a watch's item) refused, 5 time-out (3000 ms), 6 an\n"
         "execute's text over 127 characters (not sent: Corvane would run only part\n"
         "of it), 7 the server has no room for another conversation (try again\n"
         "later), 8 the server of a watch went away, 74 the machine's memory image\n"
         "was cut short by another program while in use. A watch ends with 0 after\n"
         "its count or an interrupt.\n"
         "--version prints the version.\n";
}

int RunDdeTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Result<DdeToolCall> call = Parse(args);
  if (!call) {
    err << "corvane-dde: " << call.error() << "\nTry 'corvane-dde --help'.\n";
    return kDdeToolUsage;
  }
  if (call->help) {
    out << DdeToolHelp();
    return kDdeToolDone;
  }
  if (call->version) {
    out << "corvane-dde " << kProgramVersion << "\n";
    return kDdeToolDone;
  }
  if (call->action == "execute" && call->argument.size() > kDdeExecuteRoom) {
    err << "corvane-dde: the text is longer than 127 characters; " << call->service
        << " would run only part of it, so it was not sent\n";
    return kDdeToolTooLong;
  }
  std::optional<std::filesystem::path> machine =
      call->machine ? call->machine : DefaultMachineLocation();
  if (!machine) {
    err << "corvane-dde: no default machine: neither XDG_DATA_HOME nor HOME is set\n";
    return kDdeToolNoServer;
  }

  Ddeml ddeml(*machine, nullptr);
  std::uint32_t instance = 0;
  // A watch's values, as they come, until they are printed.
  std::vector<std::string> arrived;
  auto callback = [&](unsigned type, unsigned, HCONV, HSZ, HSZ, HDDEDATA data, std::uintptr_t,
                      std::uintptr_t) {
    if (type != XTYP_ADVDATA) return HDDEDATA{};
    std::string bytes = ddeml.DataBytes(data);
    arrived.push_back(bytes.substr(0, bytes.find('\0')));
    return HDDEDATA{DDE_FACK};
  };
  if (ddeml.DdeInitialize(instance, callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
    err << "corvane-dde: the machine's DDE folder " << (*machine / "dde").string()
        << " cannot be used\n";
    return kDdeToolNoServer;
  }
  HSZ service = ddeml.DdeCreateStringHandle(instance, call->service, 0);
  HSZ topic = ddeml.DdeCreateStringHandle(instance, call->topic, 0);
  HCONV conversation = ddeml.DdeConnect(instance, service, topic, nullptr);
  if (!conversation) {
    switch (ddeml.LastConnectFailure(instance)) {
      case DdeConnectFailure::TopicRefused:
        err << "corvane-dde: " << call->service << " refused the topic " << call->topic << "\n";
        return kDdeToolTopicRefused;
      case DdeConnectFailure::TimedOut:
        err << "corvane-dde: " << call->service << " did not answer within 3000 ms\n";
        return kDdeToolTimedOut;
      case DdeConnectFailure::NoRoom:
        err << "corvane-dde: " << call->service
            << " has no room for another conversation; try again later\n";
        return kDdeToolNoRoom;
      default:
        err << "corvane-dde: no program serves " << call->service << " on the machine "
            << machine->string() << "\n";
        return kDdeToolNoServer;
    }
  }

  auto failed = [&](unsigned lastError, const std::string& notDone) {
    if (lastError == DMLERR_DATAACKTIMEOUT || lastError == DMLERR_EXECACKTIMEOUT) {
      err << "corvane-dde: " << call->service << " did not answer within 3000 ms\n";
      return kDdeToolTimedOut;
    }
    if (lastError == DMLERR_SERVER_DIED || lastError == DMLERR_SYS_ERROR) {
      err << "corvane-dde: " << call->service << " ended the conversation before it answered\n";
      return kDdeToolNoServer;
    }
    err << "corvane-dde: " << notDone << "\n";
    return kDdeToolNotDone;
  };

  int code = kDdeToolDone;
  if (call->action == "watch") {
    code = Watch(ddeml, instance, conversation, call.value(), arrived, out, err);
  } else if (call->action == "request") {
    HSZ item = ddeml.DdeCreateStringHandle(instance, call->argument, 0);
    HDDEDATA data = ddeml.DdeClientTransaction(std::span<const std::uint8_t>(), conversation, item,
                                               CF_TEXT, XTYP_REQUEST, kDdeToolTimeoutMs, nullptr);
    if (data) {
      std::string bytes = ddeml.DataBytes(data);
      out << bytes.substr(0, bytes.find('\0')) << "\n";
      ddeml.DdeFreeDataHandle(data);
    } else {
      code = failed(ddeml.DdeGetLastError(instance),
                    call->service + " has no data for " + call->argument + " on " + call->topic);
    }
  } else {
    std::string text = call->argument;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                        text.size() + 1);
    std::uint32_t result = 0;
    if (!ddeml.DdeClientTransaction(bytes, conversation, HSZ{}, CF_TEXT, XTYP_EXECUTE,
                                    kDdeToolTimeoutMs, &result))
      code = failed(ddeml.DdeGetLastError(instance),
                    call->service + " did not acknowledge the execute");
  }
  ddeml.DdeDisconnect(conversation);
  ddeml.DdeUninitialize(instance);
  return code;
}

}  // namespace corvane
