#pragma once
// A CUPS scheduler of its own for tests, in a temporary folder, listening on a local
// socket, with one raw queue whose jobs are appended to a file.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kestrio::testing {

class PrivateCupsScheduler {
 public:
  explicit PrivateCupsScheduler(const QString& queue = QStringLiteral("kestrio-raw"));
  ~PrivateCupsScheduler();
  PrivateCupsScheduler(const PrivateCupsScheduler&) = delete;
  PrivateCupsScheduler& operator=(const PrivateCupsScheduler&) = delete;

  // Empty when the scheduler runs; otherwise why not (cupsd missing, failed to start).
  const QString& problem() const { return problem_; }
  // What CUPS_SERVER (or cupsSetServer) takes to reach this scheduler.
  QString socketPath() const { return dir_.filePath(QStringLiteral("cups.sock")); }
  // Every byte the queue has printed so far.
  QByteArray printed() const;

 private:
  bool writeConfiguration(const QString& queue);
  QTemporaryDir dir_;
  QProcess cupsd_;
  QString problem_;
};

}  // namespace kestrio::testing
