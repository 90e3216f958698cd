#pragma once
// Where the demo printer keeps a job: "<time>-<printer>.bin" (the bytes as received),
// "<time>-<printer>.txt" (the readable rendering), "<time>-<printer>.png" (the paper as
// it prints) and "<time>-<printer>-<n>.png" for each raster block, all in one folder.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrio::demo_printer {

struct ArchivedJob {
  QString bin;  // file names inside the folder
  QString text;
  QString paper;
  QStringList images;
  bool drawerKick = false;
};

// None (and the reason in error) when a file cannot be written.
std::optional<ArchivedJob> archiveJob(const QString& dir, const QString& printer, const QByteArray& job,
                                      const QDateTime& when, QString* error);

// The console line of a kept job: "<printer> printed: <folder>/<bin> (readable: ...)".
QString jobLine(const QString& dir, const QString& printer, const ArchivedJob& job);

}  // namespace kestrio::demo_printer
