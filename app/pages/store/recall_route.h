#pragma once
// The recall section's page over the open store's objects.
#include <QString>
#include <functional>

class QWidget;

namespace kestrio {

class Router;
class StoreShell;

// Null outside an open store.
QWidget* createRecallRoute(StoreShell& shell, Router& router, std::function<void()> exit);

}  // namespace kestrio
