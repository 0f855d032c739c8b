#pragma once
// An in-memory environment block with canary bytes on both sides of its
// area, so a test can prove that nothing outside the capacity was written.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "env/EnvironmentBlock.h"
#include "settings/SettingsStore.h"

namespace corvane::testing {

constexpr std::size_t kGuard = 16;
constexpr uint8_t kCanary = 0xA5;  // not zero: a read past the end would see no end
constexpr uint8_t kFiller = '#';   // what the area holds behind its strings

// The bytes of a block holding these strings: each with its zero, then the
// closing zero.
inline std::string BlockBytes(std::initializer_list<std::string_view> strings) {
  std::string bytes;
  for (std::string_view s : strings) {
    bytes.append(s);
    bytes.push_back('\0');
  }
  if (bytes.empty()) bytes.push_back('\0');
  bytes.push_back('\0');
  return bytes;
}

class GuardedBlock {
 public:
  // The area holds `bytes` from its start and filler behind them.
  GuardedBlock(std::string_view bytes, std::size_t capacity)
      : buffer_(capacity + 2 * kGuard, kCanary) {
    std::fill(area().begin(), area().end(), kFiller);
    std::copy_n(bytes.begin(), std::min(bytes.size(), capacity), area().begin());
  }

  std::span<uint8_t> area() { return std::span<uint8_t>(buffer_).subspan(kGuard, capacity()); }
  std::size_t capacity() const { return buffer_.size() - 2 * kGuard; }
  EnvironmentBlock Block(const SettingsStore& settings) {
    return EnvironmentBlock(area(), settings);
  }
  std::string Bytes() { return std::string(area().begin(), area().end()); }

  bool CanariesIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i)
      if (buffer_[i] != kCanary || buffer_[buffer_.size() - 1 - i] != kCanary) return false;
    return true;
  }

 private:
  std::vector<uint8_t> buffer_;
};

}  // namespace corvane::testing
