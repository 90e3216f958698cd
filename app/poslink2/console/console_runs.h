#pragma once
// The console's runs on the terminal's channels: each group's runner and the
// terminal-status poll, as the page calls them.
#include "app/poslink2/console/main_page.h"

namespace kestrio {
class BinaryMessenger;
}

namespace kestrio::poslink {

// The messenger must outlive every run started through the result.
ConsoleRuns consoleRuns(BinaryMessenger& messenger);

}  // namespace kestrio::poslink
