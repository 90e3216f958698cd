#pragma once
// Small helpers of the printer tests: texts and byte strings from byte values, and an
// event loop that waits in real time.
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <functional>
#include <initializer_list>

namespace kestrio::testing {

// A layout text whose characters have these values.
inline QString chars(std::initializer_list<int> values) {
  QString text;
  for (int v : values) text.append(QChar(v));
  return text;
}

inline QByteArray raw(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// Runs the event loop until the condition holds, for at most 20 s.
inline bool waitFor(const std::function<bool()>& condition) {
  QElapsedTimer waited;
  waited.start();
  while (!condition() && waited.elapsed() < 20000) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return condition();
}

}  // namespace kestrio::testing
