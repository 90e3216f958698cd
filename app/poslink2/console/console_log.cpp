#include "app/poslink2/console/console_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "app/utils/log.h"

namespace kestrio::poslink {
namespace {

QtMessageHandler& previousHandler() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

bool isError(QtMsgType type) { return type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg; }

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (QtMessageHandler previous = previousHandler()) {
    previous(type, context, message);
    return;
  }
  const QByteArray line = (qFormatLogMessage(type, context, message) + u'\n').toLocal8Bit();
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

void frameworkError(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // An error raised while one is being saved is only passed on.
  static bool saving = false;
  if (isError(type) && !saving) {
    saving = true;
    Log::v(QStringLiteral("save error"));
    _LogWrapper::_saveErrorInfo(message);
    saving = false;
  }
  // The program's own handler keeps every error, saved or not.
  passOn(type, context, message);
}

void refuse(const QString& why, const QString& path) { logw(QStringLiteral("Log"), why, path); }

// The folder is shared by every user of the machine, so it must be ours alone.
bool ownFolder(const QString& path) {
  QFileInfo info(path);
  if (info.isSymLink()) {
    refuse(QStringLiteral("error folder is a link, error not saved"), path);
    return false;
  }
  if (!info.exists()) {
    if (!QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
      refuse(QStringLiteral("error folder not created, error not saved"), path);
      return false;
    }
    info = QFileInfo(path);
  }
  if (info.isSymLink() || !info.isDir() || info.ownerId() != static_cast<uint>(::geteuid())) {
    refuse(QStringLiteral("error folder is not this user's own, error not saved"), path);
    return false;
  }
  return true;
}

}  // namespace

void Log::v(const QString& message) {
  _LogWrapper::instance().record(QStringLiteral("FINER"), _LogWrapper::kLevelFiner, message + u' ');
}

_LogWrapper::_LogWrapper() { previousHandler() = qInstallMessageHandler(frameworkError); }

_LogWrapper& _LogWrapper::instance() {
  // Lives until the process ends: the handler it installed stays in place.
  static _LogWrapper* wrapper = new _LogWrapper();
  return *wrapper;
}

void _LogWrapper::record(const QString& levelName, int level, const QString& message) {
  if (level < level_) return;
  logd(QString::fromLatin1(kLoggerName),
       QStringLiteral("[%1] %2: %3").arg(levelName, QString::fromLatin1(kLoggerName), message));
}

QString _LogWrapper::errorFileName(const QDateTime& local, int microseconds) {
  QString name = local.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"));
  if (microseconds != 0) name += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
  return name + QStringLiteral(".txt");
}

QString _LogWrapper::errorFolder() { return QDir(QDir::tempPath()).filePath(QStringLiteral("log")); }

bool _LogWrapper::_saveErrorInfo(const QString& text) {
  if (text.isEmpty()) return true;
  const QString folder = errorFolder();
  if (!ownFolder(folder)) return false;
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(now / 1000);
  QFile file(QDir(folder).filePath(errorFileName(local, static_cast<int>(now % 1000))));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    refuse(QStringLiteral("error file not written: ") + file.errorString(), file.fileName());
    return false;
  }
  const QByteArray bytes = text.toUtf8();
  if (file.write(bytes) != bytes.size()) {
    refuse(QStringLiteral("error file not written: ") + file.errorString(), file.fileName());
    return false;
  }
  return true;
}

}  // namespace kestrio::poslink
