#pragma once
// Takes an order from the guest pages or a delivery platform into the station's order
// store; on the station that processes incoming orders it also names the table, holds
// scheduled and scan orders, tells the guest, numbers the order, sends it to the
// kitchen, prints the receipt and pushes it.
#include <QDateTime>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/services/live/incoming_order.h"
#include "app/services/notices/notice_sender.h"

namespace kestrio {

class AsyncMutex;
class KitchenWork;

class OnlineOrderHandler final : public IncomingOrderHandler {
 public:
  struct Deps {
    OrderSession& orders;
    std::optional<QString> station;
    // The station as it is when an order comes in, over `station`: a first open of the
    // store names its station after the orders have started to arrive.
    std::function<std::optional<QString>()> currentStation;
    // The "scan_and_order_admin" document, whole; null when the store has none.
    std::function<Json()> scanAndOrder;
    std::function<std::optional<std::string>(const std::string& tableId)> tableName;
    // The messaging templates (`data.templates`); none when the store has no "messaging" document.
    std::function<std::optional<Json>()> messagingTemplates;
    NoticeStore notices;
    KitchenWork* kitchen = nullptr;  // none: no kitchen send and no receipt
    std::function<QDateTime()> now;  // none: the system clock
  };

  explicit OnlineOrderHandler(Deps deps);
  ~OnlineOrderHandler() override;

  QCoro::Task<bool> handleIncoming(std::string orderId, Json order, std::optional<bool> isAutoStation) override;

  bool _isAutoStation() const;
  Json _mergeWithLocal(const std::string& orderId, const Json& incoming) const;
  void _enrichTableName(Json& order) const;
  bool _applyScheduledHold(Json& order) const;
  bool _applyScanOrderHold(Json& order) const;
  void _applyScanOrderAlert(Json& order) const;
  static bool bringsNewLines(const Json& local, const Json& incoming);
  // Whether the incoming copy releases lines the station's copy holds for the hosted
  // checkout ("HOLD" with "hold_for" "payment"): the backend settled it.
  static bool releasesPaymentHolds(const Json& local, const Json& incoming);

 private:
  QCoro::Task<bool> handleLocked(std::string orderId, Json order, std::optional<bool> isAutoStation);
  QCoro::Task<bool> _maybeAutoKitchen(std::string orderId, Json order);
  QCoro::Task<> _maybeAutoReceipt(std::string orderId, Json order);
  QCoro::Task<> notifyStored(std::string orderId, QString state);
  Json adminData() const;
  QDateTime now() const;
  std::optional<QString> station() const;

  Deps deps_;
  // One handling per order at a time: a second delivery of the order waits for the first.
  std::map<std::string, std::shared_ptr<AsyncMutex>> inHand_;
};

}  // namespace kestrio
