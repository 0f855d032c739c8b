#pragma once
// The CommandBuffer the main window's command line is copied into before it
// runs: 1024 bytes, so at most 1023 characters. Every front end that takes
// a command line refuses a longer one rather than run it cut in the middle
// of an argument.

#include <cstddef>
#include <string_view>

namespace corvane {

constexpr std::size_t kCommandBufferSize = 1024;
constexpr std::size_t kCommandRoom = kCommandBufferSize - 1;

// What every front end answers a line that does not fit.
constexpr std::string_view kLineTooLongText =
    "the line is longer than the 1023 characters the command edit box takes; nothing was run";
static_assert(kCommandRoom == 1023, "kLineTooLongText names the room");

// Whether a command line fits the buffer; its text ends at its first zero
// byte, as the edit box's does.
constexpr bool FitsCommandBuffer(std::string_view line) {
  return line.substr(0, line.find('\0')).size() <= kCommandRoom;
}

}  // namespace corvane
