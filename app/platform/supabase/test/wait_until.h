#pragma once
// Spins the event loop until a condition holds (or a generous deadline passes, which fails the test).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace kestrio::supabase::testing {

inline bool waitUntil(const std::function<bool()>& condition, int deadlineMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > deadlineMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace kestrio::supabase::testing
