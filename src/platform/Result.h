#pragma once
// The one way code outside the engine's own return codes reports failure:
// a Result holds either a value or an Error, and an Error carries the message
// for the person (naming the file, the program or the value and what is wrong
// with it) and, where there is one, the next step to take. The error type may
// carry more (StartupResult.h).

#include <string>
#include <utility>
#include <variant>

namespace corvane {

struct Error {
  Error() = default;
  Error(std::string why, std::string nextStep = {})
      : message(std::move(why)), next(std::move(nextStep)) {}

  std::string message;
  std::string next;  // what to do about it, or empty

  // The message, and the next step after it when there is one.
  std::string Text() const { return next.empty() ? message : message + "; " + next; }
};

template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(E error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const T& value() const& { return std::get<T>(state_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<E>(state_).message; }
  const E& failure() const { return std::get<E>(state_); }

 private:
  std::variant<T, E> state_;
};

// The value of a Result with nothing to give back.
struct Done {};

}  // namespace corvane
