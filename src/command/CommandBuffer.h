#pragma once
// The CommandBuffer the main window's command line is copied into before it
// runs: 1024 bytes, so at most 1023 characters. Every front end that takes
// a command line refuses a longer one rather than run it cut in the middle
// of an argument.

#include <cstddef>

namespace corvane {

constexpr std::size_t kCommandBufferSize = 1024;
constexpr std::size_t kCommandRoom = kCommandBufferSize - 1;

}  // namespace corvane
