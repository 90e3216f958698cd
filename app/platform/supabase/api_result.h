#pragma once
// The value every backend call returns: the answer, or the error the service gave.
#include <optional>
#include <utility>
#include <variant>

#include "app/platform/supabase/supabase_error.h"

namespace kestrio::supabase {

// For calls that answer nothing but success. Not std::monostate: the coroutine
// promise keeps its value in a variant whose empty state is std::monostate.
struct Done {};

template <typename T>
class [[nodiscard]] ApiResult {
 public:
  // Empty results exist only so results can sit in containers and coroutine frames.
  ApiResult() : state_(SupabaseError::make(SupabaseError::Kind::invalidRequest, QStringLiteral("no result"))) {}
  ApiResult(T value) : state_(std::move(value)) {}              // NOLINT: implicit on purpose
  ApiResult(SupabaseError error) : state_(std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T* operator->() const { return &std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  const SupabaseError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, SupabaseError> state_;
};

}  // namespace kestrio::supabase
