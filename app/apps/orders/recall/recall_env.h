#pragma once
// What the recall screens are given: the order screens' store objects, the backend
// reads of the search and the details, the app-bar buttons' actions, the section's
// exit and the pieces of the payment voids. The store's objects outlive the screens.
#include <functional>

#include "app/apps/orders/dispatcher/order_ui_context.h"
#include "app/apps/orders/page/order_page_env.h"

namespace kestrio {

class GiftCardLedger;
class OrderBackend;
class OrderFactsReader;
struct AppBarActions;
struct PaymentVoidHost;

struct RecallEnv {
  OrderPageEnv page;
  OrderBackend* backend = nullptr;        // order_tb reads and the order-code scan; none: not found
  OrderFactsReader* facts = nullptr;      // the search; none: every search fails
  std::shared_ptr<const AppBarActions> actions = nullptr;  // language and theme buttons; none: they only click
  GiftCardLedger* giftCards = nullptr;    // re-credits of voided gift-card payments
  // The card terminal pieces of a payment void (store, link, PAX service).
  std::function<void(PaymentVoidHost&)> fillVoidHost;
  std::function<void()> exit;  // the section's exit action
  // Shows a location over the recall page, so that leaving it by its back path returns
  // here; none: page.go.
  std::function<void(const QString& location, const QVariant& extra)> open;

  std::string storeId() const;
  // The order actions' screen for `page`.
  OrderScreen screen(QWidget* page) const;
  // The navigation to the order page with an initial event ("edit", "reopen", "pay").
  void openOrder(const std::string& orderId, const std::string& op) const;
  // Shows a location over recall (open), or in its place without one.
  void go(const QString& route, const Json& extra) const;
  // data of a settings document; an empty map when the store has none.
  Json settingsData(const std::string& key) const;
  bool recallByServer() const;
  std::string currentServer() const;
};

}  // namespace kestrio
