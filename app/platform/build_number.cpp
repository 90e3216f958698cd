#include "app/platform/build_number.h"

namespace kestrio {

// In the source the build writes: the project version and the commit.
extern const char* const kStampedBuildNumber;

namespace {

QString& buildNumber() {
  static QString value;
  return value;
}

}  // namespace

const QString& appBuildNumber() { return buildNumber(); }

void readAppBuildNumber() { buildNumber() = QString::fromUtf8(kStampedBuildNumber); }

}  // namespace kestrio
