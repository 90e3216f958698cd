/*
 * Starts a separate cupsd for tests and reads back what its queue printed. The constructor finds
 * the programs, writes a complete configuration into a temporary folder, starts the process and
 * waits for its socket; a step that fails leaves its reason in problem_ and ends the setup. Jobs
 * pass from the scheduler to a small shell backend, which appends them to the file that printed()
 * reads. The destructor stops the process before the folder is removed.
 */
#include "app/services/printing/test/private_cups_scheduler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace kestrio::testing {
namespace {

// A short write counts as a failure. Permissions are set explicitly afterwards, so they don't
// depend on the umask of the test run.
bool writeFile(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) return false;
  file.close();
  return file.setPermissions(permissions);
}

constexpr auto kReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                           QFileDevice::ReadOther;

}  // namespace

PrivateCupsScheduler::PrivateCupsScheduler(const QString& queue) {
  const QString cupsd =
      QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
  if (cupsd.isEmpty()) {
    problem_ = QStringLiteral("cupsd is not installed (Debian package cups-daemon)");
    return;
  }
  // Checked up front because a scheduler without this helper could start and yet be unable to run
  // the backend.
  if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/daemon/cups-exec"))) {
    problem_ = QStringLiteral("/usr/lib/cups/daemon/cups-exec is missing");
    return;
  }
  if (!dir_.isValid() || !writeConfiguration(queue)) {
    problem_ = QStringLiteral("could not write the scheduler's configuration");
    return;
  }
  cupsd_.setProgram(cupsd);
  // With -f the scheduler stays in the foreground, so cupsd_ remains the process to watch and
  // stop. The -c and -s options replace the system's two configuration files with the ones in the
  // folder.
  cupsd_.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), dir_.filePath(QStringLiteral("cupsd.conf")),
                       QStringLiteral("-s"), dir_.filePath(QStringLiteral("cups-files.conf"))});
  cupsd_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Stops with the test even when the test is killed.
  cupsd_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
  cupsd_.start();
  if (!cupsd_.waitForStarted(5000)) {
    problem_ = QStringLiteral("cupsd did not start: ") + cupsd_.errorString();
    return;
  }
  // A started process doesn't have its socket yet, so the socket file is looked for every 50 ms,
  // for up to 10 s.
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(socketPath()) && waited.elapsed() < 10000 && cupsd_.state() == QProcess::Running)
    QThread::msleep(50);
  if (!QFileInfo::exists(socketPath())) problem_ = QStringLiteral("cupsd did not open its socket");
}

// Also runs after a constructor that gave up early, when there is no process to stop. SIGTERM gets
// 5 s before the process is killed.
PrivateCupsScheduler::~PrivateCupsScheduler() {
  if (cupsd_.state() == QProcess::NotRunning) return;
  cupsd_.terminate();
  if (!cupsd_.waitForFinished(5000)) {
    cupsd_.kill();
    cupsd_.waitForFinished(2000);
  }
}

// The file appears with the first job, so before that the result is empty.
QByteArray PrivateCupsScheduler::printed() const {
  QFile file(dir_.filePath(QStringLiteral("printed.prn")));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PrivateCupsScheduler::writeConfiguration(const QString& queue) {
  const QDir root(dir_.path());
  // mkpath creates parent folders too, so bin exists by the time the daemon link is placed in it.
  for (const char* sub : {"spool", "cache", "state", "log", "tmp", "bin/backend"})
    if (!root.mkpath(QString::fromLatin1(sub))) return false;
  // Filters and backends run through cups-exec, which the scheduler finds beside them.
  if (!QFile::link(QStringLiteral("/usr/lib/cups/daemon"), root.filePath(QStringLiteral("bin/daemon")))) return false;
  const QByteArray path = dir_.path().toUtf8();
  const QByteArray cupsdConf = "Listen " + path + "/cups.sock\nLogLevel warn\nBrowsing No\n"
                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
  // Spool, state, logs and programs are all placed below the temporary folder, which keeps the
  // system's own CUPS files out of use.
  const QByteArray filesConf = "ServerRoot " + path + "\nServerBin " + path + "/bin\nRequestRoot " + path +
                               "/spool\nCacheDir " + path + "/cache\nStateDir " + path + "/state\nTempDir " + path +
                               "/tmp\nErrorLog " + path + "/log/error_log\nAccessLog " + path +
                               "/log/access_log\nPageLog " + path + "/log/page_log\n";
  // A queue without a driver is raw: the job's bytes reach the backend unchanged.
  const QByteArray printers = "<Printer " + queue.toUtf8() + ">\nDeviceURI kestriofile:" + path +
                              "/printed.prn\nState Idle\nAccepting Yes\nShared No\n</Printer>\n";
  // CUPS names the job file in the sixth argument or, without one, feeds the job on standard
  // input; the script handles both. Removing the scheme from the device URI leaves the output
  // path. Appending keeps earlier jobs in the file.
  const QByteArray backend =
      "#!/bin/sh\n"
      "# Without arguments the scheduler asks which devices exist: none to list.\n"
      "[ $# -eq 0 ] && exit 0\n"
      "out=\"${DEVICE_URI#kestriofile:}\"\n"
      "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n";
  // The backend's file name has to equal the scheme in DeviceURI, since CUPS picks the backend by
  // it. It is the one file that needs the execute bit.
  return writeFile(root.filePath(QStringLiteral("cupsd.conf")), cupsdConf, kReadable) &&
         writeFile(root.filePath(QStringLiteral("cups-files.conf")), filesConf, kReadable) &&
         writeFile(root.filePath(QStringLiteral("printers.conf")), printers, kReadable) &&
         writeFile(root.filePath(QStringLiteral("bin/backend/kestriofile")), backend,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace kestrio::testing
