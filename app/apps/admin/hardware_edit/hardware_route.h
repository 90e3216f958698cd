#pragma once
// The store's hardware administration section over the open store's objects.
class QWidget;

namespace kestrio {

struct AdminPageContext;

// Null outside an open store.
QWidget* createHardwareRoute(const AdminPageContext& context);

}  // namespace kestrio
