#pragma once
#include <QString>

namespace kestrio {

// The application's build number ("18.0.0+1a2b3c4d": version and commit), empty until
// start-up has read it. Priced orders stamp it as `build_no` and the status bar shows
// it, both only when it is not empty.
const QString& appBuildNumber();

// Start-up reads it once from what the build stamped.
void readAppBuildNumber();

}  // namespace kestrio
