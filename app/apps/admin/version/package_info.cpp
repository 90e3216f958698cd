#include "app/apps/admin/version/package_info.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#if defined(Q_OS_UNIX)
#include <sys/utsname.h>
#endif

#include "app/platform/build_number.h"

namespace kestrio {

std::optional<PackageInfo> packageInfoFrom(const QString& appName, const QString& packageName,
                                           const QString& buildNumber) {
  const QString trimmed = buildNumber.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  PackageInfo info;
  info.appName = appName;
  info.packageName = packageName;
  const qsizetype plus = trimmed.indexOf(QLatin1Char('+'));
  info.version = plus < 0 ? trimmed : trimmed.left(plus);
  info.buildNumber = plus < 0 ? QString() : trimmed.mid(plus + 1);
  return info;
}

std::optional<PackageInfo> readPackageInfo() {
  // Read once: the build number and the program's names do not change while it runs.
  static const std::optional<PackageInfo> kept = [] {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return packageInfoFrom(QCoreApplication::applicationName(), program, appBuildNumber());
  }();
  return kept;
}

QString runningPlatformName() {
#if defined(Q_OS_UNIX)
  utsname names{};
  if (uname(&names) == 0 && names.sysname[0] != '\0') return QString::fromLocal8Bit(names.sysname);
#endif
  return QSysInfo::prettyProductName();
}

}  // namespace kestrio
