#pragma once
#include <QString>

namespace kestrio {

// The application's build number, empty when the build carries none. Priced orders
// stamp it as `build_no` and the status bar shows it, both only when it is not empty.
const QString& appBuildNumber();

// Start-up reads it once from the build's version information.
void readAppBuildNumber();

}  // namespace kestrio
