#pragma once
// What the device panels of the hardware page are built from: the open store (its
// station and documents), the upload, the messages at the bottom of the page and the
// station's devices each panel tests or configures.
#include <QString>
#include <functional>
#include <optional>

#include "app/l10n/app_localizations.h"

namespace kestrio {

namespace poslink {
class CommSettingViewModel;
}
namespace supabase {
class SupabaseClient;
}
class CallerIdService;
class IoPrinterTransport;
class Preferences;
class SettingsSyncService;
class StoreContext;

// The ground a message is shown on: the theme's own, or green, red or orange.
enum class DeviceMessageKind { plain, success, failure, warning };

struct DevicePanelDeps {
  StoreContext* context = nullptr;            // required
  SettingsSyncService* sync = nullptr;        // none: uploads report an error
  std::function<void(const QString&)> snack;  // short messages at the bottom of the page
  // The same, on the ground of their kind; when unset, messages go to `snack`.
  std::function<void(const QString&, DeviceMessageKind)> tonedSnack;
  poslink::CommSettingViewModel* commSettings = nullptr;  // the station's terminal link; none: not applied
  supabase::SupabaseClient* client = nullptr;             // the backend for the platform settings
  CallerIdService* callerId = nullptr;                    // the program's caller-ID reader
  Preferences* preferences = nullptr;                     // the station's preferences
  IoPrinterTransport* transport = nullptr;                // the shared printer transport when null
  l10n::AppLocalizations texts;                           // the store's language

  std::optional<QString> station() const;
  void show(const QString& message, DeviceMessageKind kind = DeviceMessageKind::plain) const {
    if (tonedSnack)
      tonedSnack(message, kind);
    else if (snack)
      snack(message);
  }
};

}  // namespace kestrio
