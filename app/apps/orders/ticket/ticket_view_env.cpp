/*
 * Resolves language and labels for the ticket views from the look, and ties their callbacks to the
 * change signals they ask for. Nothing is cached: label() asks for the language each time, so a
 * view that rebuilds after a look change gets the new texts.
 */
#include "app/apps/orders/ticket/ticket_view_env.h"

#include <QLocale>

#include "app/extensions/store_tile_l10n_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/state/orders/order_session.h"
#include "app/theme/store_look.h"

namespace kestrio {

// In their own unit: the settings and the order session headers cannot meet in one.
void connectSettingChanged(SettingSession* session, QObject* receiver, const std::function<void()>& fn);

QString TicketViewEnv::languageCode() const {
  if (!look) return QStringLiteral("en");
  // Only the language part counts: en_US and en_GB both give "en".
  return QLocale::languageToCode(look->locale().language());
}

l10n::AppLocalizations TicketViewEnv::l10n() const { return l10n::localizationsForCode(languageCode()); }

QString TicketViewEnv::label(const std::string& key) const { return tileLabel(l10n(), QString::fromStdString(key)); }

void TicketViewEnv::onChange(QObject* receiver, const std::function<void()>& fn, bool withOrders, bool withMenu,
                             bool withWorkflow, bool withLook) const {
  // The receiver is the connection's context, so the callback stops when it is destroyed.
  if (withOrders && orders) QObject::connect(orders, &BaseOrderSession::ordersChanged, receiver, fn);
  if (withMenu) connectSettingChanged(menu, receiver, fn);
  if (withWorkflow) connectSettingChanged(workflow, receiver, fn);
  if (withLook && look) QObject::connect(look, &StoreLook::changed, receiver, fn);
}

}  // namespace kestrio
