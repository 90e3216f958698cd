#pragma once
// Starting a coroutine from a signal handler without awaiting it. An exception that
// escapes it would otherwise vanish with the task: it is logged as a warning
// "Unhandled async error (<type>): <error>" and the program goes on.
#include <qcoro/qcorotask.h>

namespace kestrio {

void logUnhandledAsyncError(std::exception_ptr error);

inline QCoro::Task<void> runDetached(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    logUnhandledAsyncError(std::current_exception());
  }
}

}  // namespace kestrio
