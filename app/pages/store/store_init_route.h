#pragma once
// Builds the store home for the route "/s/<storeId>" from the store shell it shows in.
#include <QString>
#include <functional>

class QWidget;

namespace kestrio {

class AuthSessionSource;
class StoreShell;

// The home over the open store that frames the shell: the store boundary that holds the
// shell or its look. Null when the shell is not framed by a store boundary (a store
// shell of its own, as in route tests): the route then shows its placeholder.
QWidget* createStoreInitPage(StoreShell& shell, std::function<void(const QString&)> go, AuthSessionSource* auth);

}  // namespace kestrio
