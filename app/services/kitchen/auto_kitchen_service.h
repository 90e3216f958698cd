#pragma once
// The send to the kitchen: numbers the order, marks it sent and pushes it, then, in the
// background, prints the kitchen tickets, writes the kitchen-display jobs, prints the
// packing slips and the receipt.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "app/services/kitchen/kds_job_service.h"
#include "app/services/kitchen/kitchen_print_service.h"
#include "app/services/kitchen/kitchen_station.h"
#include "kestrio/json.h"

namespace kestrio {

class OrderSession;
class PrintersSettingsSession;

// The store-scoped owner of the sends' background work: it lives as long as the store
// is open, so a send outlives the screen that started it, and once disposed no further
// background step starts.
class KitchenWork : public QObject {
  Q_OBJECT
 public:
  struct Deps {
    std::function<const PrintersSettingsSession*()> printers;
    std::function<KitchenStation()> station;
    // None when the store has no "kds" settings document.
    std::function<std::optional<KdsJobService::Context>()> kds;
    // The workflow settings' data map.
    std::function<Json()> workflow;
    // The receipt and the card merchant copy on this station's receipt printer; true
    // when printed. None: not available on this station.
    std::function<QCoro::Task<bool>(Json ticket)> printReceipt;
    std::function<QCoro::Task<bool>(Json order)> printMerchantCopy;
    // The display stations of the "kds" document by name (its `stations` map). None:
    // every station a line names counts as one.
    std::function<Json()> kdsStations;
  };

  explicit KitchenWork(Deps deps);
  const Deps& deps() const { return deps_; }
  void dispose() { disposed_ = true; }
  bool disposed() const { return disposed_; }

 signals:
  // Kitchens whose tickets neither printed nor were queued, with the order's ticket
  // number, for the store's "Kitchen print failed: <kitchens>" on whatever screen is open.
  void kitchenPrintFailed(const QString& orderId, const QString& ticket, const QStringList& kitchens);
  // Items of a send that no kitchen printer and no display station takes: they stay
  // unsent, and the store says "No kitchen printer for <items>: set one in Menu".
  void itemsUnrouted(const QString& orderId, const QStringList& items);
  // The background part of one send ended.
  void sendFinished(const QString& orderId);

 private:
  Deps deps_;
  bool disposed_ = false;
  bool retrying_ = false;
};

struct KitchenSendOptions {
  bool autoPack = false;
  bool autoReceiptAfterKitchen = false;
  bool forceUpsert = true;
  int idx = -1;
  // For an order nobody at the counter watches: the kitchen tickets print before the
  // send returns, a line whose kitchen refused it stays pending, and the send reports
  // false, so the caller hands the order over again and only what is still owed prints.
  bool awaitKitchen = false;
  // For a paid order of an unattended screen: when the backend does not answer for the
  // daily number, the tickets go out under the station's local number instead of not at
  // all; the order gets its daily number once the backend answers again.
  bool localNumberWhenUnreachable = false;
};

class AutoKitchenService {
 public:
  // True once the order is numbered and marked sent; failures of the number and the
  // sent mark reach the caller as exceptions. The background part is not awaited (but
  // see awaitKitchen). Items
  // that would reach no kitchen are left unsent (itemsUnrouted), unless the store has no
  // kitchen printer and no display station at all.
  static QCoro::Task<bool> sendToKitchen(Json order, std::string orderId, OrderSession& session, KitchenWork& work,
                                         KitchenSendOptions options = {});

  static QCoro::Task<bool> _maybeAutoPack(int idx, Json order, std::string orderId, OrderSession& session,
                                          KitchenWork& work);
  static QCoro::Task<bool> _packTogoItemsOnly(Json order, std::string orderId, KitchenWork& work);
  static bool _hasTogoItems(const Json& order);
  static QCoro::Task<> _maybePayslipDeliveryPacker(Json order, KitchenWork& work);

  // The store's kitchen step for the hold timer: released lines go out without packing,
  // with the receipt when the workflow asks.
  static std::function<QCoro::Task<>(OrderSession&, std::string, Json, bool)> holdTimerSender(KitchenWork& work);

 private:
  // With `printed`, the kitchen tickets already went out (or failed) in the send itself;
  // with `complete` false, a line still owed: packing and the receipt wait for the send
  // that completes the order.
  static QCoro::Task<> background(Json order, std::string orderId, OrderSession& session, KitchenWork& work,
                                  KitchenSendOptions options, std::optional<KitchenPrintReport> printed = std::nullopt,
                                  bool complete = true);
};

}  // namespace kestrio
