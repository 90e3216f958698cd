#pragma once
// What the payment page's two tabs and its sync button work with.
#include <QString>
#include <functional>
#include <optional>

namespace kestrio {

class PaymentSettingsSession;
class SettingsSyncService;
class StoreShell;
class UsersSettingsSession;

struct PaymentPanelDeps {
  StoreShell* shell = nullptr;                // catalogue and theme
  PaymentSettingsSession* payment = nullptr;  // the "payment" document
  UsersSettingsSession* users = nullptr;      // none: the store lists no stations
  SettingsSyncService* sync = nullptr;        // none: the sync button does nothing
  std::optional<QString> station;             // this station's id
  // A plain message for the given milliseconds.
  std::function<void(const QString& message, int durationMs)> snack;
};

}  // namespace kestrio
