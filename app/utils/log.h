#pragma once
// The four log helpers every part of the module uses. Each writes one console line
// at once ("[Tag] message: detail", warnings and errors with a marker) and hands the
// record to the installed sink (the file logger, once a store has opened).
#include <QString>
#include <functional>

namespace kestrio {

enum class LogLevel { debug, info, warn, error };

// Lower-case name ("debug", "info", "warn", "error").
const char* logLevelName(LogLevel level);

// The caller names itself: pass the class or source unit, e.g. "OrderSession".
void logd(const QString& tag, const QString& message, const QString& detail = {});
void logi(const QString& tag, const QString& message, const QString& detail = {});
void logw(const QString& tag, const QString& message, const QString& detail = {});
void loge(const QString& tag, const QString& message, const QString& detail = {});

// The console line for a record (no time, no level): what the helpers print.
QString consoleLine(LogLevel level, const QString& tag, const QString& message, const QString& detail);

using LogSink = std::function<void(LogLevel, const QString& tag, const QString& message, const QString& detail)>;
// Replaces the sink (empty to remove). Only one: the file logger.
void setLogSink(LogSink sink);

}  // namespace kestrio
