#pragma once
// Writing a whole text to a descriptor.

#include <string_view>

namespace corvane {

// Writes all of text to fd, going on after interruptions. False when the
// reader has gone or the write failed, with errno saying why (EIO for a
// write that took nothing).
bool WriteAll(int fd, std::string_view text);

}  // namespace corvane
