#pragma once
// The guest side's order store, shared by the table page and the web ordering page: the
// guest's drafts in the public box, the current one, a table's open order found on the
// backend, the history of submitted orders without a table, the guest's edits and the
// submissions to the guest order service ("guest-order").
#include <QDateTime>
#include <map>
#include <optional>
#include <string>

#include "app/state/orders/base_order_session.h"
#include "app/state/store/guest_order_session.h"

namespace kestrio {

class GuestOrderBackend;
class PublicStoreContext;

class OnlineOrderSession final : public BaseOrderSession, public GuestOrderSession {
  Q_OBJECT
 public:
  // The context and the backend must outlive the session.
  OnlineOrderSession(std::shared_ptr<LocalBox> box, PublicStoreContext& context, GuestOrderBackend& backend,
                     std::string storeId);

  QCoro::Task<GuestOrderResult> load() override;
  void save();

  const std::optional<std::string>& currentOrderId() const { return currentOrderId_; }
  const std::optional<std::string>& tableId() const { return tableId_; }
  const std::vector<Json>& orderHistory() const { return history_; }

  // The token of the table's link: a table's order is read and continued only with it.
  // Kept for one table at a time, the one whose link the guest opened last.
  void setTableToken(const std::string& tableId, const std::string& token);
  std::string tableTokenFor(const std::string& tableId) const;
  // The counter link's token: the counter's dine-in orders carry it as a table's carry its own.
  void setCounterToken(const std::string& token);
  // The token an order's rounds carry: its table's, or at the counter the counter link's.
  std::string linkTokenFor(const Json& order) const;
  // The secret the backend handed out with an order: the guest's proof for the order's
  // status, payment status and number when it has no sign-in that owns the order.
  std::string orderSecret(const std::string& uuid) const;
  // The backend's amount due after the order's latest submission; none before one.
  std::optional<std::string> backendAmountDue(const std::string& uuid) const;
  // Why the backend refused the latest submission ("" after a success).
  const std::string& lastSubmitError() const { return lastSubmitError_; }
  // The backend's reason when it refused the latest submission for what the menu holds
  // (an item gone, a price changed, a choice over its limit): the page reloads the menu.
  std::optional<std::string> menuRefusal() const;

  // The held maps; a page that only shows an order reads a snapshot().
  const Json* currentOrder() const;
  const Json* getCurrentOrder(std::optional<std::string> tableId = std::nullopt);
  const Json* getCurrentOnlineOrder();
  QCoro::Task<const Json*> initializeOrderForTable(std::optional<std::string> tableId);
  QCoro::Task<std::optional<Json>> fetchExistingOrderForTable(std::string tableId);
  QCoro::Task<bool> isCurrentOrderOpen();
  // Whether the store still takes a payment for the current order: false once the station
  // closed or voided it (or the backend holds no such order); a failed lookup counts as
  // taking one, the backend refuses a closed check itself.
  QCoro::Task<bool> currentOrderTakesPayment();
  void clearCurrentOrder();
  int submittedItemCount() const;
  bool hasSubmittedItems() const { return submittedItemCount() > 0; }

  // Line edits on the whole order; the index the base signatures carry is ignored.
  QCoro::Task<std::string> insertDetailIntoCurrentOrderFromMenu(std::string catId, std::string itemId,
                                                                std::int64_t qty, std::string serviceType,
                                                                Json* event = nullptr);
  // The base operations of the same name on the whole order, each followed by save().
  QCoro::Task<std::string> insertDetailFromMenu(std::string catId, std::string itemId, std::string orderId,
                                                std::string serviceType, std::int64_t qty = 1, int idx = -1,
                                                Json* event = nullptr);
  QCoro::Task<bool> changeDetailQty(std::string orderId, int idx, std::string lineId, std::int64_t change);
  QCoro::Task<> setDetailSubPrice(std::string lineId, int idx, std::string orderId, Json subPrice);
  QCoro::Task<ModResult> setDetailMods(std::string lineId, int idx, std::vector<std::string> groupItemIds,
                                       std::int64_t groupMax, std::string modId, Json modNode, std::string orderId,
                                       bool groupMods = false);
  QCoro::Task<bool> changeModifierQty(std::string orderId, int idx, std::string lineId, std::string modId,
                                      std::int64_t change, std::int64_t modGroupMax = -1,
                                      std::vector<std::string> modGroupItemIds = {});

  // Order-level edits of the current order; each does nothing without one.
  QCoro::Task<> ensureOnlineFee();
  QCoro::Task<> setOnlineOrderKind(std::string kind);
  QCoro::Task<> setDeliveryFeeByDistance(double distance);
  QCoro::Task<> setOnlineOrderTip(std::string amount);
  // Writes into the held order without repricing.
  void setCustomerInfo(std::optional<std::string> name = std::nullopt,
                       std::optional<std::string> custMsg = std::nullopt);
  QCoro::Task<> setDeliveryAddress(Json addr1, Json addr2, Json city, Json state, Json zip);
  QCoro::Task<> setServiceTime(std::optional<QDateTime> time, bool isAsap);

  QCoro::Task<bool> submitOrder(bool withCreditPayment);
  QCoro::Task<bool> submitOnlineOrder(bool withCreditPayment);
  // A web order placed before with nothing new (its hosted checkout was left unpaid): true
  // when it is placed for the guest's new choice, its open checkout kept for a card
  // payment, or sent again as paid in store; false when there is no such order.
  QCoro::Task<bool> placeWebOrderAgain(bool withCreditPayment);
  // Sends the held order (the current one by default) again as it stands.
  QCoro::Task<bool> persistOrderUpdate(std::optional<std::string> orderId = std::nullopt);

  // The lookup window's start: three hours back, with the station's UTC offset so a
  // backend in another zone reads the same instant.
  static QString tableCutoff(const QDateTime& now);

 private:
  bool hasCurrent() const;
  // The guest row's status (none inside: no row the guest may read); none when the
  // lookup failed. Callers check for a current order first.
  QCoro::Task<std::optional<std::optional<std::string>>> currentStatus();
  QCoro::Task<> editCurrent(EditFn fn);
  QCoro::Task<bool> submit(bool web, bool withCreditPayment);
  // The order's secret, made here and kept before the round that places the order is sent:
  // a round sent again after its reply was lost carries the same one.
  void keepPlacingSecret(const std::string& uuid);
  Json submitParams(const Json& order) const;
  Json setting(const std::string& key, Json fallback = nullptr) const;

  PublicStoreContext& context_;
  GuestOrderBackend& backend_;
  std::optional<std::string> currentOrderId_;
  std::optional<std::string> tableId_;
  std::vector<Json> history_;
  std::optional<std::string> tableToken_;
  std::optional<std::string> tableTokenTable_;
  std::optional<std::string> counterToken_;
  Json orderSecrets_ = Json::object();
  std::map<std::string, std::string> amountsDue_;
  std::string lastSubmitError_;
  void takeSubmitReply(const std::string& uuid, const Json& reply);
};

}  // namespace kestrio
