#pragma once
// The error value of a host operation and the result of one that gives a value.
#include <string>
#include <utility>
#include <variant>

#include "common/codec/value.h"

namespace kestrio::host {

struct ChannelError {
  std::string code;
  std::string message;
  codec::Value details;  // null when there are none
};

template <typename T>
class ErrorOr {
 public:
  ErrorOr(T value) : result_(std::move(value)) {}
  ErrorOr(ChannelError error) : result_(std::move(error)) {}
  bool hasError() const { return std::holds_alternative<ChannelError>(result_); }
  const T& value() const& { return std::get<T>(result_); }
  T&& value() && { return std::get<T>(std::move(result_)); }
  const ChannelError& error() const { return std::get<ChannelError>(result_); }

 private:
  std::variant<T, ChannelError> result_;
};

}  // namespace kestrio::host
