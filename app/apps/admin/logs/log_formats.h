#pragma once
// How the log page writes file names, sizes and times.
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace kestrio {

// The part after the last "/" or "\" (both separators occur in stored paths); the whole
// path without either.
QString _getFileName(const QString& path);
// "<n> B" below 1024, "<x.x> KB" below 1048576, "<x.x> MB" from there.
QString _formatFileSize(std::int64_t bytes);
// "<year>-<MM>-<dd> <HH>:<mm>" of the time as it is, without conversion.
QString _formatDateTime(const QDateTime& time);
// An archive's creation time as the backend gave it: a time with a zone or an offset in
// UTC, one without unconverted.
QString formatArchiveTime(const QDateTime& time);

}  // namespace kestrio
