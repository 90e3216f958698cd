#pragma once
// What the order page and the screens it shows are given: the open store's objects and
// the way to leave. The store's objects outlive every screen of the store.
#include <QColor>
#include <QDateTime>
#include <optional>
#include <QString>
#include <QVariant>
#include <functional>

#include "app/apps/orders/page/menu_panel_rules.h"
#include "app/apps/orders/page/mod_rules.h"
#include "app/apps/orders/ticket/ticket_view_env.h"
#include "kestrio/json.h"
#include <qcoro/qcorotask.h>

namespace kestrio {

class OneTimeCodeClient;
struct PayPanelContext;
class OrderSession;
class SnackSink;
class StoreContext;
class StoreLook;
class StoreReceiptPrinting;
class StoreTaskOwner;
class TimecardSession;
struct OrderUiServices;
struct AppBarActions;

// Runs an order event through a screen's pipeline and answers the last result.
using OrderEventCallback = std::function<QCoro::Task<Json>(Json event)>;

struct OrderPageEnv {
  StoreContext* store = nullptr;
  OrderSession* orders = nullptr;
  StoreTaskOwner* tasks = nullptr;
  const OrderUiServices* services = nullptr;  // receipts and kitchen sends; none: neither
  SnackSink* snacks = nullptr;
  StoreLook* look = nullptr;         // the store's language and theme; none: English
  OneTimeCodeClient* otp = nullptr;  // none: no one-time-code fallback on the PIN pads
  std::shared_ptr<const AppBarActions> actions = nullptr;  // the bars' language and theme buttons; none: they only click
  const StoreReceiptPrinting* receipts = nullptr;  // none: "Print All" finds no printer
  const TimecardSession* timecards = nullptr;      // none: nobody counts as clocked in
  // Shows a location in place of the current one.
  std::function<void(const QString& location, const QVariant& extra)> go;
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
  // The store's services for the pay panel of the pay mode; none: the session, store
  // and snacks above only.
  std::function<PayPanelContext()> payContext;
  // A receipt by e-mail (true) or text message to the address, with the order: the
  // error text, none when it went out. None: receipts cannot be sent.
  std::function<QCoro::Task<std::optional<QString>>(bool isEmail, QString to, Json order)> sendReceipt;
  // The manager override of a node outside its schedule; none: the PIN sheet.
  std::function<QCoro::Task<bool>(QWidget* over, QString name)> scheduleOverride;

  TicketViewEnv tickets() const;
  // The settings document's data map; null when the store has none.
  const Json* settingsData(const std::string& key) const;
  // data.<key> of a settings document is the boolean true.
  bool flag(const std::string& document, const std::string& key) const;
  // The same, read from the document's top level when its data lacks the key.
  bool flagOrTopLevel(const std::string& document, const std::string& key) const;
  // Calls `fn` on `receiver` whenever the menu document changes.
  void onMenuChanged(QObject* receiver, const std::function<void()>& fn) const;

  // The menu document, read here so screens need not include the settings headers
  // next to the order session's.
  menu_panel::MenuTree menuTree() const;
  mod_rules::MenuReader modifierMenu() const;
  const Json& menuData() const;  // the edited copy's data map (an empty map without a store)
  QString menuName(const std::string& id) const;
  Json usersData() const;
  // A short message for the store's message duration (none without a sink).
  void snack(const QString& text, std::optional<QColor> background = std::nullopt,
             std::optional<int> durationMs = std::nullopt) const;
};

}  // namespace kestrio
