#include "app/shell/build_number.h"

namespace kestrio {
namespace {

QString& buildNumber() {
  static QString value;
  return value;
}

}  // namespace

const QString& appBuildNumber() { return buildNumber(); }

// A build sets KESTRIO_BUILD_NUMBER at configure time; local builds have none.
void readAppBuildNumber() {
#ifdef KESTRIO_BUILD_NUMBER
  buildNumber() = QStringLiteral(KESTRIO_BUILD_NUMBER);
#else
  buildNumber().clear();
#endif
}

}  // namespace kestrio
