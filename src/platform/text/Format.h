#pragma once
// The engine-wide message buffer: wsprintf's %s, %c, %d and %ld into 512
// bytes, so one message holds at most 511 characters.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

constexpr std::size_t kMessageBufferSize = 512;

class FormatArg {
 public:
  FormatArg(std::string_view text) : value_(text) {}
  FormatArg(const char* text) : value_(std::string_view(text)) {}
  FormatArg(const std::string& text) : value_(std::string_view(text)) {}
  FormatArg(char c) : value_(c) {}
  FormatArg(int number) : value_(static_cast<long>(number)) {}
  FormatArg(long number) : value_(number) {}

  const std::variant<std::string_view, char, long>& value() const { return value_; }

 private:
  std::variant<std::string_view, char, long> value_;
};

// Formats as wsprintf does into the 512-byte buffer: the result is cut at 511
// characters. An argument that does not fit its placeholder's kind is
// formatted as that kind would show an empty or zero value.
std::string Wsprintf(std::string_view format, std::initializer_list<FormatArg> args);

// value in upper-case hexadecimal digits, zeros in front up to minDigits.
std::string HexText(uint64_t value, int minDigits = 1);

// The same without the 511-character cut, for texts that are shown
// whole (a listing longer than the message buffer).
std::string FormatUnbounded(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace corvane
