#pragma once
// Whether an X display can be reached, found by connecting to it rather than
// guessed from DISPLAY being set: ":N" and "unix:N" are the local socket
// /tmp/.X11-unix/XN (the abstract one first, as Xlib tries it), "HOST:N" is
// TCP port 6000 + N on HOST.
//
// A server with no client left resets itself, and refuses connections while
// it does: closing the probe could be just that moment for the program that
// is to connect next. ConnectXDisplay gives the probe's connection to hold
// until that program has its own.

#include <string_view>

#include "platform/UniqueFd.h"

namespace corvane {

// The probe's connection, none (an empty descriptor) when it fails.
UniqueFd ConnectXDisplay(std::string_view display);
bool XDisplayReachable(std::string_view display);
// DISPLAY's server, held.
UniqueFd ConnectDisplayOfEnvironment();

}  // namespace corvane
