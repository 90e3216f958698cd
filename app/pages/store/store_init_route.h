#pragma once
// Builds the store home for the route "/s/<storeId>" from the store shell it shows in.
#include <QString>
#include <functional>

#include "app/shell/store_shell.h"

class QWidget;

namespace kestrio {

class AuthSessionSource;
class OneTimeCodeClient;
class StoreContext;

// The home over the open store that frames the shell: the store boundary that holds the
// shell or its look. Null when the shell is not framed by a store boundary (a store
// shell of its own, as in route tests): the route then shows its placeholder.
// `otp` serves the exit check and the PIN pad's fallback; none leaves both without it.
QWidget* createStoreInitPage(StoreShell& shell, std::function<void(const QString&)> go, AuthSessionSource* auth,
                             OneTimeCodeClient* otp = nullptr);

// The store's access check for the shell: the pinned or current server, else the PIN
// pad over host with the one-time-code fallback.
StoreAccessRequest storeAccessRequest(const StoreContext& context, QWidget* host, OneTimeCodeClient* otp);

}  // namespace kestrio
