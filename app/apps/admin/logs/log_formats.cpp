/*
 * Turns paths, sizes and times into the text the log page shows, with functions that keep no
 * state. Both kinds of time end in _formatDateTime, so they share one layout.
 */
#include "app/apps/admin/logs/log_formats.h"

#include <algorithm>

namespace kestrio {

QString _getFileName(const QString& path) {
  // lastIndexOf gives -1 for a missing separator, so the larger result is the last separator of
  // either kind and is negative only when there is neither.
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return cut < 0 ? path : path.mid(cut + 1);
}

QString _formatFileSize(std::int64_t bytes) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  if (bytes < 1048576) return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024.0, 0, 'f', 1);
  return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / 1048576.0, 0, 'f', 1);
}

QString _formatDateTime(const QDateTime& time) {
  const QDate date = time.date();
  const QTime clock = time.time();
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(date.year())
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(clock.hour(), 2, 10, QLatin1Char('0'))
      .arg(clock.minute(), 2, 10, QLatin1Char('0'));
}

QString formatArchiveTime(const QDateTime& time) {
  // A time read without a zone is local by Qt's reading; it is shown as written.
  if (time.timeSpec() == Qt::LocalTime) return _formatDateTime(time);
  return _formatDateTime(time.toUTC());
}

}  // namespace kestrio
