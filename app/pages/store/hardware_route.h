#pragma once
// The store's hardware administration section over the open store's objects.
#include <functional>

class QWidget;

namespace kestrio {

class StoreShell;

// Null outside an open store.
QWidget* createHardwareRoute(StoreShell& shell, std::function<void()> back);

}  // namespace kestrio
