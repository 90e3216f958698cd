#pragma once
#include <functional>

namespace kestrio::host {

// Runs `work` soon on the application's UI thread; callable from any thread. The
// work waits in a queue under a standard mutex, so what it carries is handed over
// in an order the thread sanitizer can check; Qt's event queue only wakes the UI
// thread. Without an application object the work is dropped.
void postToUiThread(std::function<void()> work);

}  // namespace kestrio::host
