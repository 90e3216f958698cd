#pragma once
// The console's log facade. Its first use takes over the program's handler of the
// errors Qt reports, writing each to a file of its own under the temporary folder's
// "log", and hands every error on to the handler that was in place before.
#include <QDateTime>
#include <QString>

namespace kestrio::poslink {

class Log {
 public:
  // Logs "<message> " at FINER on the logger "TAG".
  static void v(const QString& message);
};

class _LogWrapper {
 public:
  static constexpr const char* kLoggerName = "TAG";
  static constexpr int kLevelAll = 0;
  static constexpr int kLevelFiner = 400;

  // The one wrapper, set up on first use.
  static _LogWrapper& instance();
  void record(const QString& levelName, int level, const QString& message);

  // Writes `text` to a new owner-only file in the owner-only folder "log" under the
  // temporary folder; false (and logged) when the folder or file cannot be used.
  static bool _saveErrorInfo(const QString& text);
  // "2024-05-01 13-07-09.120.txt", "2024-05-01 13-07-09.120045.txt" with 45 µs.
  static QString errorFileName(const QDateTime& local, int microseconds);
  static QString errorFolder();

 private:
  _LogWrapper();
  int level_ = kLevelAll;
};

}  // namespace kestrio::poslink
