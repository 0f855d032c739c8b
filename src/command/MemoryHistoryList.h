#pragma once
// A history list kept in memory, newest entry first.

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "command/HistoryList.h"

namespace corvane {

class MemoryHistoryList : public HistoryList {
 public:
  void InsertTop(std::string_view text) override;
  bool Delete(int index) override;
  std::optional<std::string> Read(int index) const override;

 private:
  std::deque<std::string> entries_;
};

}  // namespace corvane
