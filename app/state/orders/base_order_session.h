#pragma once
// The in-memory store of the orders one station works on and the only write path for
// order content: dirty and synced maps mirrored into the store's box, and editOrder,
// which edits a copy of one ticket under the session lock, reprices it and stores it.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/state/orders/async_mutex.h"
#include "kestrio/json.h"

namespace kestrio {

class LocalBox;

// A broken invariant of the order store ("Order <id> not found"). Texts name orders by
// id only: order contents carry customer data and terminal replies.
class OrderStateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BaseOrderSession : public QObject {
  Q_OBJECT
 public:
  using EditFn = std::function<void(Json& ticket)>;

  BaseOrderSession(std::shared_ptr<LocalBox> box, std::string storeId);
  ~BaseOrderSession() override;

  const std::string& storeId() const { return storeId_; }

  // The held maps, for reading only; keep a snapshot() instead.
  virtual const Json* getById(const std::string& id) const;
  std::vector<const Json*> all() const;
  std::string kind(const std::string& id) const;
  // The live ticket: -1 the order, 0.. a split ticket, any other index the order.
  static const Json& ticketDataFor(const Json& order, int idx);
  const Json& ticketDataFor(const std::string& id, int idx) const;
  std::optional<Json> snapshot(const std::string& id, int idx = -1) const;
  const Json& getDetail(const std::string& id, const std::string& detailId, int idx = -1) const;
  std::optional<std::string> selectedDetailId(const std::string& id, int idx = -1) const;
  std::optional<std::string> selectedModId(const std::string& id, int idx = -1) const;

  // Copy, edit, reprice and store, under the lock. Throws OrderStateError for an order
  // the session does not hold; an edit that throws stores nothing.
  QCoro::Task<> editOrder(std::string id, EditFn fn, int idx = -1);
  QCoro::Task<> focusItem(std::string detailId, std::string id, int idx = -1,
                          std::optional<std::string> modId = std::nullopt);
  // Stamps and stores the order as dirty. Takes no lock.
  void replaceOrder(const std::string& id, Json order);
  QCoro::Task<> clearAllLocal();

  // Local ISO-8601 time with fractional seconds and no zone.
  std::string now() const;
  void updateOrderTimestamp(Json& order) const;

  void saveDirtyCache();
  void saveSyncedCache();
  std::vector<std::string> readStringList(const std::string& key) const;

  static std::string serializeOrder(const Json& order) { return order.dump(); }
  // Throws for a text that is not a JSON object.
  static Json deserializeOrder(const std::string& text);

  // For the clock seam of tests.
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

 signals:
  void ordersChanged();

 protected:
  void notify() { emit ordersChanged(); }
  void clearMaps();

  std::string storeId_;
  std::shared_ptr<LocalBox> box_;
  AsyncMutex lock_;
  Json dirtyOrders_ = Json::object();   // uuid -> order, insertion order
  Json syncedOrders_ = Json::object();
};

}  // namespace kestrio
