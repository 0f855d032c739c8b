#pragma once
// A fixed-capacity byte area of NAME=value strings, each ended by a zero byte,
// the whole ended by an empty string. All operations work in place on the
// bytes and scan afresh on every call: other programs may change the block
// between any two calls. No byte at or past the capacity is read or written.
//
// A block that another program left damaged is read as far as the capacity:
// a string cut by the capacity ends there, and a block without its closing
// empty string inside the capacity has its end marker at the capacity (free
// space 0, so nothing can be added). A block whose first byte is zero is
// empty, whatever follows. Removing a string from such a block ends it
// properly again.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/AsciiCase.h"

namespace corvane {

struct SettingsStore;

// Result codes of the environment and file operations.
constexpr uint16_t ENV_DONE = 0;
constexpr uint16_t ENV_NO_ROOM = 1;  // for a removal: no such variable
constexpr uint16_t ENV_BAD_SYNTAX = 2;
constexpr uint16_t ENV_BAD_FORMAT = 4;
constexpr uint16_t ENV_CANNOT_OPEN = 7;

// What the callers of SetVariable report for ENV_BAD_SYNTAX.
constexpr std::string_view kBadSyntaxMessage = "\r\nERROR: Bad Syntax !\r\n";

class EnvironmentBlock {
 public:
  // settings decides the name-case rule (LowerCase); the area's size is the
  // capacity (at most 65535 bytes).
  EnvironmentBlock(std::span<uint8_t> area, const SettingsStore& settings);

  uint16_t Capacity() const;
  std::span<uint8_t> Bytes() const { return area_; }
  // The settings whose LowerCase decides the name rule.
  const SettingsStore& settings() const { return settings_; }

  // Position (offset) of the variable's NAME=value string, or none. The name
  // is upper-cased in place unless LowerCase is "ON". The empty name names
  // the first string that begins with '=' (such as "==X").
  std::optional<uint16_t> FindVariable(std::string& name) const;
  uint16_t SetVariable(std::string& text);     // 0 done, 1 no room, 2 bad syntax
  uint16_t RemoveVariable(std::string& name);  // 0 removed, 1 no such variable
  uint16_t FreeSpace() const;
  // Offset of the string named exactly "PATH", or of the closing empty string
  // (the capacity when the block has none inside it).
  uint16_t FindPathString() const;

  // The string starting at an offset, up to its zero byte or the capacity.
  std::string_view StringAt(uint16_t offset) const;
  // The value of the variable found by FindVariable (the text behind the
  // name and its '='); none when absent.
  std::optional<std::string_view> ValueOf(std::string& name) const;
  // Every string in block order.
  std::vector<std::string> Strings() const;
  // Offset of the end marker.
  uint16_t EndMarker() const;
  // Makes the block empty (two zero bytes).
  void Clear();

 private:
  std::span<uint8_t> area_;
  const SettingsStore& settings_;
};

// Whole-block copies of capacity bytes (the smaller of the two capacities).
void SaveStartupEnvironment(const EnvironmentBlock& master, EnvironmentBlock& snapshot);
void AdoptWindowsEnvironment(EnvironmentBlock& master, const EnvironmentBlock& windowsEnv);
void RestoreStartupEnvironment(EnvironmentBlock& master, const EnvironmentBlock& snapshot);

}  // namespace corvane
