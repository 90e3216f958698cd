#pragma once
// What the customisation page hands each of its panels: the open store, its sync
// service, where messages go, the share backend and the account's one-time codes, and
// the two questions a panel may ask (a confirmation, a re-verification).
#include <qcoro/qcorotask.h>
#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "app/l10n/app_localizations.h"

class QWidget;

namespace kestrio {

class OneTimeCodeClient;
class SettingsSyncService;
class SnackSink;
class StoreContext;
class StoreShareRemote;
class StoreShell;

struct ConfirmText {
  QString title;
  QString body;
  QString accept;       // the button that answers yes
  bool danger = false;  // the accept button in red
};

struct CustomizationEnv {
  StoreShell* shell = nullptr;
  StoreContext* store = nullptr;
  SettingsSyncService* sync = nullptr;  // none: saves skip the sync mark, no sync buttons
  SnackSink* snacks = nullptr;
  StoreShareRemote* shares = nullptr;  // none: the share tabs say the backend is missing
  OneTimeCodeClient* otp = nullptr;
  // Yes or no over the panel; the default asks in a modal dialog.
  std::function<QCoro::Task<bool>(QWidget* over, ConfirmText text)> confirm;
  // True once the signed-in account proved itself again; the default opens the dialog.
  std::function<QCoro::Task<bool>(QWidget* over)> reverify;
};

namespace customization {

// The store's texts; English without a shell.
l10n::AppLocalizations texts(const CustomizationEnv& env);
// A catalogue text with its "{}" filled.
QString text(const CustomizationEnv& env, const QString& name, const QString& argument);

// A message that lasts 4 s whatever the store's snack duration; optional background.
void plainSnack(const CustomizationEnv& env, const QString& message, std::optional<QColor> background = {});
QColor successColor();
QColor failureColor();
QCoro::Task<bool> confirm(const CustomizationEnv& env, QWidget* over, ConfirmText text);
QCoro::Task<bool> reverify(const CustomizationEnv& env, QWidget* over);

}  // namespace customization
}  // namespace kestrio
