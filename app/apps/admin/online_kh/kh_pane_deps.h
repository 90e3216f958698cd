#pragma once
// What the KitchenHub admin page and its two panes work over.
#include <QString>

namespace kestrio {

class KhAdminApi;
class PrintersSettingsSession;
class SettingSession;
class SettingsSyncService;
class StoreShell;
class UsersSettingsSession;

struct KhPaneDeps {
  StoreShell* shell = nullptr;                        // theme and catalogue
  SettingSession* document = nullptr;                 // "thirdparty"
  const UsersSettingsSession* users = nullptr;        // the station ids; none: an empty list
  const PrintersSettingsSession* printers = nullptr;  // the kitchen printers; none: no column entries
  KhAdminApi* api = nullptr;
  SettingsSyncService* sync = nullptr;  // none: no sync button, saves stay local
  QString storeId;
};

}  // namespace kestrio
