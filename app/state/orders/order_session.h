#pragma once
// The station's orders of the open store: created from the template, edited under the
// session lock, saved with a version check, numbered per business day, split and held.
// Works on from its box when the backend cannot be reached; dirty orders are pushed
// again once it answers.
#include <QCoro/QCoroTask>
#include <map>
#include <memory>
#include <variant>

#include "app/state/orders/base_order_session.h"
#include "app/state/orders/order_backend.h"
#include "kestrio/result.h"

namespace kestrio {

class Clock;
class Timer;
class TimerFactory;

enum class SaveOutcome {
  synced,        // the backend holds this version
  unchanged,     // nothing changed since the last sync: no call made
  savedLocally,  // the backend could not be reached: kept as dirty
  conflict,      // another station saved first: the backend copy was taken
  rejected,      // the backend refused the row
};
struct SaveInfo {
  bool realConflict = false;  // local lines or payments kept in `conflict` for review
};
using SaveResult = Result<SaveOutcome, SaveInfo>;

enum class LoadOutcome { online, offline };
using LoadResult = Result<LoadOutcome, std::monostate>;

// The daily number could not be had because the backend did not answer (as opposed to
// refusing the request): worth asking again later.
class DailySeqUnreachable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OrderSession : public BaseOrderSession {
  Q_OBJECT
 public:
  // Sends a released order to the kitchen (number, mark, save, print); the flag asks
  // for a receipt after the kitchen tickets.
  using KitchenSender =
      std::function<QCoro::Task<>(OrderSession&, std::string orderId, Json snapshot, bool autoReceiptAfterKitchen)>;
  struct Deps {
    OrderBackend& backend;
    // A settings document by key ("fees", "workflow", "users"): the whole document, or null.
    std::function<Json(const std::string& key)> document;
    std::function<std::string()> station;
    Clock* clock = nullptr;          // none: the system clock
    TimerFactory* timers = nullptr;  // none: no hold timer
    KitchenSender sendToKitchen;
    MenuNodeFn menu;  // none: no menu document, menu taps add nothing
  };

  OrderSession(std::shared_ptr<LocalBox> box, std::string storeId, Deps deps);
  ~OrderSession() override;

  // Restores the box lists, then reads the day's orders. When the backend cannot be
  // reached the store opens from the box (offline). Once the day's orders are read, the
  // dirty orders left from before are pushed in the background.
  QCoro::Task<LoadResult> load();
  // Pushes dirty orders first (those that could not be pushed stay), then forgets the
  // ending day's synced orders and reads the new day's.
  QCoro::Task<LoadResult> reloadForBizDay();
  QCoro::Task<> clearAllLocalOrders();
  void dispose();

  QCoro::Task<Json> createOrder(std::string storeId, Json overrides = Json::object(), std::string kind = {});

  const Json* getById(const std::string& id) const override;
  std::vector<const Json*> todayAllOrders() const;
  std::vector<const Json*> todayLiveOrders() const;
  int conflictCount() const;
  std::size_t dirtyCount() const { return dirtyOrders_.size(); }
  bool isDirty(const std::string& id) const { return dirtyOrders_.contains(id); }

  // Fails as a value when the backend cannot be reached or refuses; the maps stay.
  QCoro::Task<Result<OrderBackendOutcome, std::monostate>> fetchTodayAllOrders();
  QCoro::Task<Result<OrderBackendOutcome, std::monostate>> fetchLiveOrders();
  QCoro::Task<> addToSynced(std::string id, Json order);
  QCoro::Task<> removeFromSynced(std::string id);
  QCoro::Task<> discardLocalOrder(std::string id);
  void setEphemeralOrder(const std::string& id, const Json& order) { ephemeral_[id] = order; }
  void removeEphemeralOrder(const std::string& id) { ephemeral_.erase(id); }

  // Saving (version-checked). Validation failures throw OrderStateError.
  QCoro::Task<SaveResult> upsertOrderRemote(std::string id);
  QCoro::Task<SaveResult> forceUpsertOrderRemote(std::string id);
  // The save of a reviewed copy: it expects `baseVersion`, the version the review
  // started from, so a save another station made meanwhile is met as a conflict
  // instead of being overwritten unseen.
  QCoro::Task<SaveResult> upsertOrderRemoteExpecting(std::string id, std::int64_t baseVersion);
  // Every dirty order, oldest first; stops at the first that cannot reach the backend.
  QCoro::Task<int> pushDirtyOrders();
  bool isPushingDirtyOrders() const { return dirtyPushRunning_; }
  // `base`: the synced copy the station's edits started from; with it, a line the station
  // changed that the backend copy holds otherwise is a real conflict too.
  static bool _isRealConflict(const Json* local, const Json& server, const Json* base = nullptr);
  // True when the backend copy is a write of this station: one it sent and never heard
  // back about, or a version one of its saves was answered with.
  bool _isOwnWrite(const std::string& id, const Json& server) const;
  static void _validateOrderForUpsert(const Json& order);

  // A receipt printed after the order's own save: the ticket is marked receipted and the
  // mark saved at once. A failure is logged; the print stands either way.
  QCoro::Task<> markReceiptedAndSave(std::string id, int idx = -1);

  // Daily ticket numbers.
  QCoro::Task<std::optional<std::int64_t>> ensureDailySeq(std::string id);
  QCoro::Task<std::optional<std::int64_t>> fetchNextDailyTicketSeqForOrder(Json order);
  // The order's station-local number (`local_seq`), given once, from a count per business
  // day kept in the box before it is used, so a restart never gives one twice. The order's
  // `daily_seq` is left as it is. Throws when the count cannot be kept.
  QCoro::Task<std::string> ensureLocalSeq(std::string id);

  // Splits and held lines.
  QCoro::Task<int> addSplits(std::string id, int count);
  bool hasSplits(const std::string& id) const;
  bool allSplitsEmpty(const std::string& id) const;
  int lastSplitIdx(const std::string& id) const;
  bool isPaid(const std::string& id, int idx = -1) const;
  bool isHoldTimerActive() const;
  // One tick of the held-line check (the timer calls it every 60 s).
  QCoro::Task<> _checkExpiredHolds();

  std::string currentBizDate() const;
  Json settingsData(const std::string& key) const;

 private:
  // `expected`: the version to expect in place of the synced copy's.
  QCoro::Task<SaveResult> forceUpsertLocked(const std::string& id, std::optional<std::int64_t> expected = {});
  void rememberSent(const std::string& id, const Json& copy);
  // Under the lock: the backend copy of the station's own unanswered save, newer than
  // the held base, becomes the base of the dirty copy. True when it did.
  bool takeOwnWriteAsBase(const std::string& id, const Json& incoming);
  // Under the lock: the dirty copy holds nothing its synced copy lacks, and no save of
  // it is waiting for an answer.
  bool unchangedSinceSync(const std::string& id) const;
  void startDirtyPush();
  // Reads the rows of a list of orders into the map, and a list of the older shape (one
  // value under the plain key); an entry that is no order is set aside under
  // "<key>.damaged". Adds to `changes` what the box is to be written with.
  void restoreList(const std::string& key, Json& into, RowNotes& notes, std::vector<BoxChange>& changes);
  // The same for a map of values by order id ("sent", "produced").
  void restoreMap(const std::string& key, Json& into, RowNotes& notes, std::vector<BoxChange>& changes);
  QCoro::Task<Result<OrderBackendOutcome, std::monostate>> fetchAndMerge(const char* function);
  QCoro::Task<std::optional<std::int64_t>> fetchAndSetDailySeq(std::string id, Json order);
  QCoro::Task<> releaseAndSendItems(std::string id, std::vector<std::string> lineIds);
  void startHoldTimer();
  QDateTime currentTime() const;

  Deps deps_;
  std::map<std::string, Json> ephemeral_;
  std::unique_ptr<Timer> holdTimer_;
  bool holdCheckRunning_ = false;
  struct SeqRequest;
  std::map<std::string, std::shared_ptr<SeqRequest>> seqRequests_;
  std::optional<QCoro::Task<>> holdTick_;
  std::optional<QCoro::Task<>> dirtyPush_;
  bool dirtyPushRunning_ = false;
};

}  // namespace kestrio
