#pragma once
// What the admin host hands every admin page it builds: the store frame, the store id,
// the way to another location and, inside an open store, the store's objects.
#include <QString>
#include <functional>
#include <memory>

namespace kestrio {

class StoreContext;
class StoreProviders;
class StoreShell;
struct AppBarActions;

struct AdminPageContext {
  StoreShell* shell = nullptr;  // the store's theme, catalogue and access check
  QString storeId;
  std::function<void(const QString& location)> go;  // replaces the location
  std::function<void(const QString& location)> push;  // opens a location over this page
  std::function<bool()> pop;  // back to the page a push covered; false when none
  StoreProviders* providers = nullptr;                // none outside an open store
  StoreContext* context = nullptr;                    // none outside an open store
};

// "/s/<storeId>/admin", where every admin page leads back to.
QString adminHomeLocation(const QString& storeId);

// The language and theme buttons' actions over the open store; without a store context
// the language button only clicks.
std::shared_ptr<AppBarActions> adminAppBarActions(const AdminPageContext& context);

}  // namespace kestrio
