#pragma once
// What the Zelmora admin page and its two panes work over: the store frame, the
// "zelmora" document, the store's stations and kitchen printers, the Zelmora requests
// and the sync service.
#include <QString>
#include <functional>

namespace kestrio {

class PrintersSettingsSession;
class SettingSession;
class SettingsSyncService;
class StoreShell;
class UsersSettingsSession;
class ZelmoraAdminApi;

struct ZelmoraPaneDeps {
  StoreShell* shell = nullptr;                       // theme and catalogue
  SettingSession* document = nullptr;                // "zelmora"
  const UsersSettingsSession* users = nullptr;       // the station ids; none: an empty list
  const PrintersSettingsSession* printers = nullptr; // the kitchen printers; none: no chips
  ZelmoraAdminApi* api = nullptr;
  SettingsSyncService* sync = nullptr;  // none: no sync button, saves stay local
  QString storeId;
};

}  // namespace kestrio
