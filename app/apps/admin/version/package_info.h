#pragma once
// What the version page shows of the running program: its name, package name, version
// and build, and the system it runs on.
#include <QString>
#include <optional>

namespace kestrio {

struct PackageInfo {
  QString appName;
  QString packageName;
  QString version;
  QString buildNumber;
};

// The information from the build number "<version>+<build>" (a number without "+" is
// all version, with an empty build); none when the build number is empty.
std::optional<PackageInfo> packageInfoFrom(const QString& appName, const QString& packageName,
                                           const QString& buildNumber);

// The running program's information, read on the first call and kept for the life of
// the program; none when start-up has not read the build number.
std::optional<PackageInfo> readPackageInfo();

// The operating system as the system names itself ("Linux" on a Linux station).
QString runningPlatformName();

}  // namespace kestrio
