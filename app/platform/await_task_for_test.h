#pragma once
// Runs a task to its end on a local event loop, for tests. Works for result types that
// have no default constructor, which QCoro::waitFor needs.
#include <QCoro/QCoroTask>
#include <optional>
#include <utility>

namespace kestrio {

template <typename T>
T awaitTask(QCoro::Task<T> task) {
  std::optional<T> out;
  QCoro::waitFor([&]() -> QCoro::Task<> { out.emplace(co_await std::move(task)); }());
  return std::move(*out);
}

}  // namespace kestrio
