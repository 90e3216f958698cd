#pragma once
// The value a service returns instead of throwing: an outcome the caller can branch
// on, a message, and the value on success.
#include <optional>
#include <string>
#include <utility>

namespace kestrio {

template <typename Outcome, typename T>
class [[nodiscard]] Result {
 public:
  static Result success(Outcome outcome, T value) { return Result(outcome, std::move(value), {}); }
  static Result failure(Outcome outcome, std::string message) {
    return Result(outcome, std::nullopt, std::move(message));
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  Outcome outcome() const { return outcome_; }
  const std::string& message() const { return message_; }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }

 private:
  Result(Outcome outcome, std::optional<T> value, std::string message)
      : outcome_(outcome), value_(std::move(value)), message_(std::move(message)) {}
  Outcome outcome_;
  std::optional<T> value_;
  std::string message_;
};

}  // namespace kestrio
