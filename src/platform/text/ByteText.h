#pragma once
// DOS text is bytes; where it meets UTF-8 (the batch protocol's JSON, the
// console's terminal) each byte is the character of the same number
// (U+0000 to U+00FF), so that every byte survives the round trip.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace corvane {

// Bytes to UTF-8 of U+0000..U+00FF.
std::string BytesToUtf8(std::string_view bytes);
// And back: an error saying what and where when the text is no valid UTF-8
// or holds a character above U+00FF.
Result<std::string> Utf8ToBytes(std::string_view text);

}  // namespace corvane
