#pragma once
// A DOS environment as it lies in guest memory: NAME=value strings, each
// ended by a zero byte, closed by an empty string; behind it (DOS 3 and
// later) a count word, normally 1, and the program file's full path.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class GuestEnvironment {
 public:
  // A count word read as a signed number between these bounds counts; any
  // other word means the path stands directly behind the closing string.
  static constexpr int16_t kMinCount = 1;
  static constexpr int16_t kMaxCount = 9;

  // Reads the strings of an area and what stands behind them; none when the
  // area ends before the closing empty string.
  static std::optional<GuestEnvironment> Read(std::span<const uint8_t> area);

  // The bytes of an environment: the strings, the closing zero and, with a
  // program path, the count word and the zero-terminated path.
  static std::vector<uint8_t> Make(const std::vector<std::string>& strings,
                                   const std::optional<std::string>& programPath,
                                   uint16_t countWord = 1);

  // The file name part of a DOS path, without drive, directory and
  // extension ("C:\\WINDOWS\\SYSTEM\\WIN386.EXE" gives "WIN386").
  static std::string_view FileName(std::string_view path);
  // Whether the first 6 characters of a text are "WIN386" without regard to case.
  static bool NamesWin386(std::string_view text);

  const std::vector<std::string>& strings() const { return strings_; }
  // Offset of the end marker: the first zero byte followed by a zero byte.
  uint32_t endMarker() const { return endMarker_; }
  // Offset just behind the closing empty string.
  uint32_t stringsEnd() const { return stringsEnd_; }
  // The program path behind the strings, when there is a zero-terminated one.
  const std::optional<std::string>& programPath() const { return programPath_; }

 private:
  std::vector<std::string> strings_;
  uint32_t endMarker_ = 0;
  uint32_t stringsEnd_ = 0;
  std::optional<std::string> programPath_;
};

}  // namespace corvane
