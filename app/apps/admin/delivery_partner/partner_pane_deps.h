#pragma once
// What a delivery partner's admin page and its two panes work over: the store frame,
// the partner's settings document, the store's stations and kitchen printers, the
// partner's requests and the sync service.
#include <QString>
#include <functional>
#include <memory>

namespace kestrio {

class PrintersSettingsSession;
class SettingSession;
class SettingsSyncService;
class StoreShell;
class UsersSettingsSession;
struct AppBarActions;

template <class Api>
struct PartnerPaneDeps {
  StoreShell* shell = nullptr;                        // theme and catalogue
  SettingSession* document = nullptr;                 // the partner's document
  const UsersSettingsSession* users = nullptr;        // the station ids; none: an empty list
  const PrintersSettingsSession* printers = nullptr;  // the kitchen printers; none: nothing to route to
  Api* api = nullptr;
  SettingsSyncService* sync = nullptr;  // none: no sync button, saves stay local
  QString storeId;
};

template <class Api>
struct PartnerPageDeps {
  PartnerPaneDeps<Api> panes;
  std::function<void()> back;              // to the store's admin home
  std::shared_ptr<AppBarActions> actions;  // the toggles' actions; none: they only click
};

}  // namespace kestrio
