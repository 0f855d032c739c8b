#pragma once
// The result of an operation on a machine that can fail: a value or an
// error whose message names the file and what is wrong with it.

#include <string>
#include <utility>
#include <variant>

namespace corvane {

struct MachineError {
  std::string message;
};

template <typename T>
class [[nodiscard]] MachineResult {
 public:
  MachineResult(T value) : state_(std::move(value)) {}
  MachineResult(MachineError error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const T& value() const& { return std::get<T>(state_); }
  const std::string& error() const { return std::get<MachineError>(state_).message; }

 private:
  std::variant<T, MachineError> state_;
};

// For operations with nothing to give back.
struct MachineDone {};

}  // namespace corvane
