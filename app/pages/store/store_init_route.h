#pragma once
// Builds the store home for the route "/s/<storeId>" from the store shell it shows in.
#include <QString>
#include <functional>

#include "app/shell/store_shell.h"
#include "kestrio/json.h"

class QWidget;

namespace kestrio {

class AuthSessionSource;
class OneTimeCodeClient;
class StoreContext;
class StoreShell;

// What the home takes from the program around the store; null members are left out
// (no sign-out, no exit check or PIN pad fallback, the page's own snack bar).
struct StoreHomeRouteServices {
  std::function<void(const QString&)> go;  // replaces the location
  // Replaces the location with a route and its extra value (a receipt's order code).
  std::function<void(const QString&, const Json&)> goWithExtra;
  AuthSessionSource* auth = nullptr;
  OneTimeCodeClient* otp = nullptr;
};

class StoreBoundary;
// The store boundary that frames the shell (or holds its look); null for a shell of its own.
StoreBoundary* boundaryOfShell(StoreShell& shell);

// The home over the open store that frames the shell (the store boundary that holds the
// shell or its look), inside the listener for a receipt scanner's order codes. Null when the shell is not framed by a
// store boundary (a store shell of its own, as in route tests): the route then shows its placeholder.
QWidget* createStoreInitPage(StoreShell& shell, StoreHomeRouteServices services);

// The store's access check for the shell: the pinned or current server, else the PIN
// pad over host with the one-time-code fallback.
StoreAccessRequest storeAccessRequest(const StoreContext& context, QWidget* host, OneTimeCodeClient* otp);
StoreAccessAsk storeAccessAsk(const StoreContext& context, QWidget* host, OneTimeCodeClient* otp);

}  // namespace kestrio
