/*
 * Formats a log record, prints it to stderr with the time of day, and passes the unformatted
 * fields on to one replaceable sink. The four helpers differ only in the level they give to the
 * shared write step.
 */
#include "app/utils/log.h"

#include <QTime>
#include <cstdio>

namespace kestrio {
namespace {

// Built on first use, so logging also works during static initialisation.
LogSink& sink() {
  static LogSink s;
  return s;
}

// The console comes first, so the line is written whatever the sink does. A sink that logs through
// these helpers comes straight back here.
void write(LogLevel level, const QString& tag, const QString& message, const QString& detail) {
  const QString line = consoleLine(level, tag, message, detail);
  const QByteArray bytes = (QTime::currentTime().toString("HH:mm:ss.zzz") + " " + line + "\n").toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  // Calling an empty std::function would throw.
  if (sink()) sink()(level, tag, message, detail);
}

}  // namespace

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return "debug";
    case LogLevel::info:
      return "info";
    case LogLevel::warn:
      return "warn";
    case LogLevel::error:
      return "error";
  }
  // Reached only by a value outside the four levels.
  return "info";
}

QString consoleLine(LogLevel level, const QString& tag, const QString& message, const QString& detail) {
  // The marker brings its own trailing space, so unmarked levels get no gap.
  QString marker;
  if (level == LogLevel::warn) marker = QString::fromUtf8("\u26A0\uFE0F ");
  if (level == LogLevel::error) marker = QString::fromUtf8("\u274C ");
  QString line = "[" + tag + "] " + marker + message;
  if (!detail.isEmpty()) line += ": " + detail;
  return line;
}

void logd(const QString& tag, const QString& message, const QString& detail) {
  write(LogLevel::debug, tag, message, detail);
}
void logi(const QString& tag, const QString& message, const QString& detail) {
  write(LogLevel::info, tag, message, detail);
}
void logw(const QString& tag, const QString& message, const QString& detail) {
  write(LogLevel::warn, tag, message, detail);
}
void loge(const QString& tag, const QString& message, const QString& detail) {
  write(LogLevel::error, tag, message, detail);
}

void setLogSink(LogSink sink_) { sink() = std::move(sink_); }

}  // namespace kestrio
