#pragma once
// The result of an operation that can fail: a value or an error that
// carries its own message (naming the file and what is wrong with it).
// The error type may carry more than the message (StartupResult.h).

#include <string>
#include <utility>
#include <variant>

namespace corvane {

struct MachineError {
  std::string message;
};

template <typename T, typename Error = MachineError>
class [[nodiscard]] MachineResult {
 public:
  MachineResult(T value) : state_(std::move(value)) {}
  MachineResult(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const T& value() const& { return std::get<T>(state_); }
  const std::string& error() const { return std::get<Error>(state_).message; }
  const Error& failure() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

// For operations with nothing to give back.
struct MachineDone {};

}  // namespace corvane
