#pragma once
// What a terminal channel call completes with: the result, or the failure it
// raised. A platform error carries the reply's (or the client's own) code, message
// and details; a decoding failure means the reply was not of the declared kind.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "common/codec/value.h"

namespace kestrio::poslink {

struct PlatformError {
  std::string code;
  std::optional<std::string> message;
  std::optional<codec::Value> details;
};

inline constexpr const char* kChannelErrorCode = "channel-error";
inline constexpr const char* kChannelErrorMessage = "Unable to establish connection on channel.";
inline constexpr const char* kNullErrorCode = "null-error";
inline constexpr const char* kNullErrorMessage = "Host platform returned null value for non-null return value.";

enum class ChannelOutcome {
  Ok,
  PlatformFailure,  // a failure reply, "channel-error" or "null-error"
  DecodeFailure,    // the reply could not be read as the declared type
};

// A call without a result completes with this.
using NoResult = std::monostate;

template <typename T>
class [[nodiscard]] ChannelResult {
 public:
  // A call that got no answer.
  ChannelResult()
      : outcome_(ChannelOutcome::PlatformFailure),
        state_(PlatformError{kChannelErrorCode, std::string(kChannelErrorMessage), std::nullopt}) {}
  static ChannelResult success(T value) { return ChannelResult(ChannelOutcome::Ok, std::move(value)); }
  static ChannelResult failure(PlatformError error) {
    return ChannelResult(ChannelOutcome::PlatformFailure, std::move(error));
  }
  static ChannelResult decodeFailure(std::string what) {
    return ChannelResult(ChannelOutcome::DecodeFailure, PlatformError{"decode-error", std::move(what), std::nullopt});
  }
  template <typename U>
  static ChannelResult failureOf(const ChannelResult<U>& other) {
    return ChannelResult(other.outcome(), other.error());
  }

  bool ok() const { return outcome_ == ChannelOutcome::Ok; }
  explicit operator bool() const { return ok(); }
  ChannelOutcome outcome() const { return outcome_; }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const PlatformError& error() const { return std::get<PlatformError>(state_); }

 private:
  ChannelResult(ChannelOutcome outcome, std::variant<T, PlatformError> state)
      : outcome_(outcome), state_(std::move(state)) {}
  ChannelOutcome outcome_;
  std::variant<T, PlatformError> state_;
};

}  // namespace kestrio::poslink
