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

#include "app/domain/orders/line_edits.h"
#include "app/domain/orders/menu_insert.h"
#include "app/platform/local_box.h"
#include "app/state/orders/async_mutex.h"
#include "kestrio/json.h"

namespace kestrio {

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
  // Menu taps (one locked edit each). "" when the session has no menu document.
  // `select`: the new line becomes the ticket's selection in the same edit.
  QCoro::Task<std::string> insertDetailFromMenu(std::string catId, std::string itemId, std::string orderId,
                                                std::string serviceKind, Json* event = nullptr, int idx = -1,
                                                std::int64_t qty = 1, bool select = false);
  // Line, modifier and removal edits. Each is one locked edit of ticket `idx`.
  QCoro::Task<bool> changeDetailQty(std::string orderId, int idx, std::string lineId, std::int64_t change);
  QCoro::Task<> setDetailSubPrice(std::string lineId, int idx, std::string orderId, Json subPrice);
  QCoro::Task<bool> changeModifierQty(std::string orderId, int idx, std::string lineId, std::string modId,
                                      std::int64_t change, std::vector<std::string> modGroupItemIds = {},
                                      std::int64_t modGroupMax = -1);
  QCoro::Task<ModResult> updateModifierQty(std::string orderId, int idx, std::string lineId, std::string modId,
                                           std::int64_t newCount, std::vector<std::string> groupItemIds,
                                           std::int64_t groupMax);
  // Selects the chosen modifier line afterwards, as a second edit.
  QCoro::Task<ModResult> setDetailMods(std::string lineId, int idx, std::vector<std::string> groupItemIds,
                                       std::int64_t groupMax, std::string modId, Json modNode, std::string orderId,
                                       bool groupMods = false, bool insertAfterSelected = false);
  QCoro::Task<> removeDetail(std::string orderId, int idx, std::string lineId);

  // Kitchen, pack and receipt marks.
  bool needsKitchenPrint(const std::string& orderId, int idx = -1) const;
  // The lines of `unsent` (by uuid) stay unsent: nothing took them.
  QCoro::Task<> markKitchened(std::string orderId, int idx, std::vector<std::string> unsent = {});
  QCoro::Task<> markPacked(std::string orderId, int idx);
  bool isReceipted(const std::string& orderId, int idx = -1) const;
  QCoro::Task<> markReceipted(std::string orderId, int idx = -1);

  // Stamps and stores the order as dirty. Takes no lock.
  void replaceOrder(const std::string& id, Json order);
  // Run on the screen's thread once the screens are told of an edit, while its row is
  // synced to the disk, so they may draw it meanwhile; set by the screens, none at first.
  static void setWhileRowSyncs(std::function<void()> fn);
  QCoro::Task<> clearAllLocal();

  // Local ISO-8601 time with fractional seconds and no zone.
  std::string now() const;
  void updateOrderTimestamp(Json& order) const;

  // The box holds a row per order ("dirty/<uuid>", "synced/<uuid>"); each save writes
  // the rows of the orders noted as changed since the last one. The dirty rows are on
  // disk when it returns; the synced ones are the backend's copies and are written
  // behind, off the screen's thread.
  void saveDirtyCache();
  void saveSyncedCache();
  // Every noted row in one box transaction, for an order that moves from one list to the
  // other: two writes with a crash between them would leave it in neither, or in the old copy.
  void saveCaches();

  // While ordersChanged is being told: the ids of the orders whose held copies changed
  // since it was told last (a screen over many orders redraws only theirs); none when
  // any order may have changed (a load, a clear), and outside the signal.
  const std::optional<std::vector<std::string>>& changedOrders() const { return told_; }

  // Box access for the owners' own keys ("current_order_id", "order_history", ...).
  // Writes complete once the box has the value on disk; without a box they fail.
  QCoro::Task<StorageResult> writeStringList(std::string key, std::vector<std::string> texts);
  std::vector<std::string> readStringList(const std::string& key) const;
  std::optional<std::string> readString(const std::string& key) const;
  QCoro::Task<StorageResult> writeString(std::string key, std::string text);
  // The value decoded as a JSON object; none for an absent key, an empty text, a text
  // that is not JSON or JSON that is not an object.
  std::optional<Json> readJsonMap(const std::string& key) const;
  QCoro::Task<StorageResult> deleteKey(std::string key);

  static std::string serializeOrder(const Json& order) { return order.dump(); }
  // Throws for a text that is not a JSON object.
  static Json deserializeOrder(const std::string& text);

  // For the clock seam of tests.
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
  // Stamped into every order the session prices (`build_no`); empty: none.
  std::string buildNumber;
  // The menu document's saved nodes; empty while the session has no menu document.
  MenuNodeFn menuNodes;

 signals:
  void ordersChanged();

 protected:
  void notify();
  void clearMaps();
  // Microseconds since the epoch for new line ids, never the same twice in a session.
  std::int64_t nextMicros();

  // Which entries of a held map changed since its rows were last written, in the order
  // their rows go in: an entry that left the map and came back goes last, as in the map.
  class RowNotes {
   public:
    explicit RowNotes(std::vector<std::string>* touched = nullptr) : touched_(touched) {}
    void stored(const std::string& id);
    void removed(const std::string& id);
    void clear() { notes_.clear(); }
    // After a failed write: the earlier notes again, with any taken since after them.
    void restore(const RowNotes& earlier);
    bool empty() const { return notes_.empty(); }
    // Each noted entry's row as `map` holds it now, under "<list>/<id>"; the notes are cleared.
    void takeInto(const std::string& list, const Json& map, std::vector<BoxChange>& out);

   private:
    struct Note {
      std::string id;
      bool left = false;  // the entry left the map since its row was written
    };
    std::vector<Note> notes_;
    std::vector<std::string>* touched_;  // also told to the screens, when given
  };
  static std::string rowKey(const std::string& list, const std::string& id) { return list + "/" + id; }
  // The rows of `list` in their order. A row that is no order (a JSON object with its
  // own uuid as text) is handed to `damaged` as its text, its row to be deleted.
  void readRows(const std::string& list, Json& into, const std::function<void(const std::string& key, std::string text)>& damaged) const;
  // Deletes every row of the lists and their older single values, in one transaction.
  StorageResult removeLists(const std::vector<std::string>& lists);

  static std::function<void()>& whileRowSyncs();
  std::string storeId_;
  std::shared_ptr<LocalBox> box_;
  AsyncMutex lock_;
  std::int64_t lastMicros_ = 0;
  Json dirtyOrders_ = Json::object();  // uuid -> order, insertion order
  Json syncedOrders_ = Json::object();
  // uuid -> the copies sent to the backend whose answer has not come back yet. After a
  // restart or a lost answer they tell the station's own stored write from another's.
  Json sentOrders_ = Json::object();
  // uuid -> the row versions this station's saves were answered with: a refused save
  // that meets one of them meets the station's own write, whatever became of the base.
  Json producedVersions_ = Json::object();
  std::vector<std::string> changedSinceTold_;
  bool anyChangedSinceTold_ = true;
  std::optional<std::vector<std::string>> told_;
  RowNotes dirtyRows_{&changedSinceTold_}, syncedRows_{&changedSinceTold_}, sentRows_, producedRows_;
};

}  // namespace kestrio
