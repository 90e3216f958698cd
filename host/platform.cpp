#include "host/platform.h"

namespace kestrio::host::platform {

// A Linux process inherits its parent's standard streams: output already goes
// to the terminal it was started from, or wherever the caller redirected it.
void attachParentConsole() {}

// The simulated terminal library is plain C++ and needs no apartment.
void enterMainThreadApartment() {}

// The window is frameless and draws its own title bar, and Linux has no
// "AppsUseLightTheme" value: there is no system title bar to colour.
void applyTitleBarTheme(QWidget&) {}

}  // namespace kestrio::host::platform
