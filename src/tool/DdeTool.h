#pragma once
// corvane-dde, the DDE client for scripts and people: connects to a service
// on a machine and sends one request or execute.
//
//   corvane-dde [--machine DIR] SERVICE TOPIC request ITEM
//   corvane-dde [--machine DIR] SERVICE TOPIC execute TEXT
//   corvane-dde [--machine DIR] [--count N] SERVICE TOPIC watch ITEM

#include <iosfwd>
#include <string>
#include <vector>

namespace corvane {

// Exit codes.
constexpr int kDdeToolDone = 0;
constexpr int kDdeToolNotDone = 1;  // no data, or the execute not acknowledged
constexpr int kDdeToolUsage = 2;
constexpr int kDdeToolNoServer = 3;
constexpr int kDdeToolTopicRefused = 4;
constexpr int kDdeToolTimedOut = 5;
constexpr int kDdeToolTooLong = 6;     // an execute's text over 127 characters, not sent
constexpr int kDdeToolNoRoom = 7;      // the server holds as many conversations as it can
constexpr int kDdeToolServerGone = 8;  // a watch's server ended the conversation

// The transactions' time-out.
constexpr unsigned kDdeToolTimeoutMs = 3000;

std::string DdeToolHelp();

int RunDdeTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace corvane
