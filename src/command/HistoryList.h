#pragma once
// The storage of one list of the undo history, with the operations of a list
// box that is never shown: insert at the top, delete by index, read by index.
// The window front end keeps the lists in its list boxes; everybody else
// uses MemoryHistoryList.

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class HistoryList {
 public:
  virtual ~HistoryList() = default;

  // LB_INSERTSTRING at index 0. A failed insertion is not reported.
  virtual void InsertTop(std::string_view text) = 0;
  // LB_DELETESTRING: false (LB_ERR) for an index past the end or below 0.
  virtual bool Delete(int index) = 0;
  // LB_GETTEXT: none (LB_ERR) for an index past the end or below 0.
  virtual std::optional<std::string> Read(int index) const = 0;
};

}  // namespace corvane
