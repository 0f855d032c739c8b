#pragma once
// Every exit code of the corvane program, as --help's table lists them.

#include "platform/machine/image/ImageGuard.h"

namespace corvane {

constexpr int kExitNormal = 0;
constexpr int kExitStartupFailed = 1;
constexpr int kExitUsage = 2;
// 3 is no longer given: it meant "another copy runs" before that copy was
// sent the command line.
// A second copy: "Could not initialize client!", "Could not locate server!",
// no answer in time (or the conversation lost), a command line over 127
// characters, no room in the running copy for another conversation.
constexpr int kExitForwardNoClient = 4;
constexpr int kExitForwardNoServer = 5;
constexpr int kExitForwardNoAnswer = 6;
constexpr int kExitForwardTooLong = 7;
constexpr int kExitForwardNoRoom = 8;
// A second copy in batch mode without WORDS: nothing it was given ran.
constexpr int kExitSecondCopyNoWords = 9;
constexpr int kExitInternalError = 70;
// The machine's image file was shrunk under the run (ImageGuard.h).
constexpr int kExitImageLost = kImageLostExitCode;

}  // namespace corvane
