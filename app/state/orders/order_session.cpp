#include "app/state/orders/order_session.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "app/domain/orders/order_temp.h"
#include "app/domain/orders/order_pricing.h"
#include "app/platform/local_box.h"
#include "app/state/store/clock.h"
#include "app/utils/biz_date.h"
#include "app/utils/json_utils.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("OrderSession");

void debug(const std::string& text) { logd(kTag, QString::fromStdString(text)); }

std::string text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  return v.dump();
}

std::string textAt(const Json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? std::string{} : text(*it);
}

Json withoutMarks(Json order) {
  order.erase("is_conflict");
  order.erase("conflict");
  return order;
}

bool isOpen(const Json& order) {
  auto it = order.find("open");
  if (it == order.end()) return false;
  return *it == Json(true) || (it->is_number() && it->get<double>() == 1.0);
}

using FetchResult = Result<OrderBackendOutcome, std::monostate>;

}  // namespace

OrderSession::OrderSession(std::shared_ptr<LocalBox> box, std::string storeId, Deps deps)
    : BaseOrderSession(std::move(box), std::move(storeId)), deps_(std::move(deps)) {
  if (deps_.clock) clock = [c = deps_.clock] { return c->now(); };
  menuNodes = deps_.menu;
}

OrderSession::~OrderSession() { dispose(); }

QDateTime OrderSession::currentTime() const { return clock(); }

Json OrderSession::settingsData(const std::string& key) const {
  if (!deps_.document) return Json::object();
  const Json doc = deps_.document(key);
  if (!doc.is_object()) return Json::object();
  auto data = doc.find("data");
  return data != doc.end() && data->is_object() ? *data : Json::object();
}

std::string OrderSession::currentBizDate() const { return y_m_d(settingsData("workflow"), currentTime()); }

const Json* OrderSession::getById(const std::string& id) const {
  if (auto it = ephemeral_.find(id); it != ephemeral_.end()) return &it->second;
  return BaseOrderSession::getById(id);
}

namespace {
// The order id of an entry that cannot be read, for the log line: ids are safe to log,
// the rest of an order is not.
std::string idInDamagedEntry(const std::string& entry) {
  static const QRegularExpression uuid(QStringLiteral("\"uuid\"\\s*:\\s*\"([^\"]{1,64})\""));
  const auto match = uuid.match(QString::fromStdString(entry));
  return match.hasMatch() ? match.captured(1).toStdString() : std::string("(unknown)");
}
}  // namespace

void OrderSession::restoreList(const std::string& key, Json& into, RowNotes& notes, std::vector<BoxChange>& changes) {
  std::vector<std::string> damaged;
  auto setAside = [&](std::string entry) {
    logw(kTag, QString::fromStdString("Stored " + key + " order " + idInDamagedEntry(entry) + " is unreadable"),
         QString::fromStdString("kept under " + key + ".damaged"));
    damaged.push_back(std::move(entry));
  };
  readRows(key, into, [&](const std::string& row, std::string text) {
    setAside(std::move(text));
    changes.push_back({row, std::nullopt});
  });
  // The older shape: the whole list as one value. Read once, its orders get rows of their own.
  if (box_ && box_->contains(key)) {
    for (const auto& entry : readStringList(key)) {
      Json order = Json::parse(entry, nullptr, false);
      const std::string id = order.is_object() ? textAt(order, "uuid") : std::string{};
      if (id.empty() || !order["uuid"].is_string()) {
        setAside(entry);
        continue;
      }
      if (into.contains(id)) continue;
      notes.stored(id);
      // The key is read before the assignment: Json's assignment takes its operand by
      // value, and that copy is made (moving the order out) before the key is evaluated.
      into[id] = std::move(order);
    }
    changes.push_back({key, std::nullopt});
  }
  if (damaged.empty()) return;
  // Kept beside the rows, never lost: later finds add to what an earlier load set aside.
  const std::string asideKey = key + ".damaged";
  std::vector<std::string> aside = readStringList(asideKey);
  aside.insert(aside.end(), damaged.begin(), damaged.end());
  Json list = Json::array();
  for (auto& text : aside) list.push_back(std::move(text));
  changes.push_back({asideKey, std::move(list)});
}

void OrderSession::restoreMap(const std::string& key, Json& into, RowNotes& notes, std::vector<BoxChange>& changes) {
  if (!box_) return;
  const std::string prefix = key + "/";
  box_->forEachWithPrefix(prefix, [&](const std::string& row, const Json& value) { into[row.substr(prefix.size())] = value; });
  if (!box_->contains(key)) return;
  if (auto older = readJsonMap(key)) {
    for (auto it = older->begin(); it != older->end(); ++it) {
      if (into.contains(it.key())) continue;
      notes.stored(it.key());
      into[it.key()] = std::move(*it);
    }
  }
  changes.push_back({key, std::nullopt});
}

QCoro::Task<LoadResult> OrderSession::load() {
  clearMaps();
  std::vector<BoxChange> changes;
  restoreList("dirty", dirtyOrders_, dirtyRows_, changes);
  restoreList("synced", syncedOrders_, syncedRows_, changes);
  restoreMap("sent", sentOrders_, sentRows_, changes);
  restoreMap("produced", producedVersions_, producedRows_, changes);
  // Set-aside entries leave their rows, and a box of the older shape is written again
  // as rows, in one transaction: a crash leaves the box as it was, to be read again.
  dirtyRows_.takeInto("dirty", dirtyOrders_, changes);
  syncedRows_.takeInto("synced", syncedOrders_, changes);
  sentRows_.takeInto("sent", sentOrders_, changes);
  producedRows_.takeInto("produced", producedVersions_, changes);
  if (box_ && !changes.empty()) {
    const StorageResult written = box_->writeSync(std::move(changes));
    if (!written)
      loge(kTag, QStringLiteral("Rewriting the stored orders failed"), QString::fromStdString(written.message()));
  }
  notify();
  auto fetched = co_await fetchTodayAllOrders();
  startHoldTimer();
  // Orders taken while offline go to the backend behind the opening: the store does
  // not wait on them, and a backend that did not answer the fetch is not asked again.
  if (fetched && !dirtyOrders_.empty()) startDirtyPush();
  if (!fetched) {
    logw(kTag, QStringLiteral("Opening from the local copy"), QString::fromStdString(fetched.message()));
    co_return LoadResult::failure(LoadOutcome::offline, fetched.message());
  }
  co_return LoadResult::success(LoadOutcome::online, {});
}

void OrderSession::startDirtyPush() {
  if (dirtyPushRunning_) return;
  dirtyPushRunning_ = true;
  dirtyPush_.emplace([](OrderSession* session) -> QCoro::Task<> {
    QPointer<OrderSession> self(session);
    co_await session->pushDirtyOrders();
    if (self) session->dirtyPushRunning_ = false;
  }(this));
}

QCoro::Task<LoadResult> OrderSession::reloadForBizDay() {
  // Unsaved orders reach the backend before the day's lists are dropped; those that
  // cannot be pushed stay dirty, in the box and in memory.
  co_await pushDirtyOrders();
  {
    auto guard = co_await lock_.lock();
    // An order still to be pushed keeps its synced copy: its next save expects that
    // version, and without it the save would meet its own base as a stranger's.
    Json bases = Json::object();
    for (auto it = dirtyOrders_.begin(); it != dirtyOrders_.end(); ++it)
      if (auto base = syncedOrders_.find(it.key()); base != syncedOrders_.end()) bases[it.key()] = *base;
    for (auto it = syncedOrders_.begin(); it != syncedOrders_.end(); ++it) syncedRows_.removed(it.key());
    for (auto it = bases.begin(); it != bases.end(); ++it) syncedRows_.stored(it.key());
    syncedOrders_ = std::move(bases);
    // Only an order still to be pushed needs its unanswered copies: any other comes
    // back, if at all, through a fetch with the backend's current version.
    for (auto it = sentOrders_.begin(); it != sentOrders_.end();) {
      if (dirtyOrders_.contains(it.key())) {
        ++it;
        continue;
      }
      sentRows_.removed(it.key());
      it = sentOrders_.erase(it);
    }
    for (auto it = producedVersions_.begin(); it != producedVersions_.end();) {
      if (dirtyOrders_.contains(it.key())) {
        ++it;
        continue;
      }
      producedRows_.removed(it.key());
      it = producedVersions_.erase(it);
    }
    saveCaches();
    if (box_) (void)box_->removeSync("last_version");
  }
  notify();
  auto fetched = co_await fetchTodayAllOrders();
  startHoldTimer();
  if (!fetched) co_return LoadResult::failure(LoadOutcome::offline, fetched.message());
  co_return LoadResult::success(LoadOutcome::online, {});
}

QCoro::Task<> OrderSession::clearAllLocalOrders() {
  co_await clearAllLocal();
  if (box_) (void)box_->removeSync("last_version");
  notify();
}

void OrderSession::dispose() {
  if (holdTimer_) holdTimer_->cancel();
  holdTimer_.reset();
  deps_.sendToKitchen = nullptr;
}

QCoro::Task<Json> OrderSession::createOrder(std::string storeId, Json overrides, std::string kind) {
  auto guard = co_await lock_.lock();
  OrderTemplateInput in;
  in.storeId = storeId;
  in.station = deps_.station ? deps_.station() : std::string{};
  in.fees = settingsData("fees");
  in.workflow = settingsData("workflow");
  in.users = deps_.document ? deps_.document("users") : Json::object();
  if (!in.users.is_object()) in.users = Json::object();
  in.now = currentTime();
  Json order = orderTemplate(in);
  order["store_id"] = storeId;
  const std::string id = order["uuid"].get<std::string>();
  if (!kind.empty()) order["kind"] = kind;
  if (overrides.is_object() && !overrides.empty()) order = deepMerge(order, overrides);

  const bool flagsGiven = overrides.is_object() && overrides.contains("ui_flags") && !overrides["ui_flags"].is_null();
  if (!flagsGiven) {
    const Json workflowDoc = deps_.document ? deps_.document("workflow") : Json(nullptr);
    auto flag = [&](const char* key) {
      if (!workflowDoc.is_object()) return false;
      if (in.workflow.value(key, Json(nullptr)) == Json(true)) return true;
      return workflowDoc.value(key, Json(nullptr)) == Json(true);
    };
    order["ui_flags"] = Json{{"insert_item", flag("insert_item")}, {"group_items", flag("group_items")}};
  }
  Json fees = Json::object();
  for (const char* key : {"tax", "liquor_tax", "state_tax", "tax_included", "tax_after_disc", "dinein_tax_only",
                          "dinein_grat", "cash_tax_included", "price_roundup"})
    fees[key] = in.fees.value(key, Json(nullptr));
  fees["tax_style1"] = feesTaxStyle(in.fees, 1);
  fees["tax_style2"] = feesTaxStyle(in.fees, 2);
  for (const char* key : {"cd_roundup", "cd_effective"}) fees[key] = in.fees.value(key, Json(nullptr));
  Json workflow = Json::object();
  for (const char* key : {"allow_neg_price", "mod_individual_price"})
    workflow[key] = in.workflow.value(key, Json(nullptr));
  order["data"]["settings"] = Json{{"fees", std::move(fees)}, {"workflow", std::move(workflow)}};
  calcPrices(order, true, buildNumber);
  dirtyOrders_[id] = std::move(order);
  dirtyRows_.stored(id);
  saveDirtyCache();
  notify();
  co_return Json(dirtyOrders_[id]);  // a copy, or g++ 12 moves the cached order out
}

namespace {
bool underReview(const Json& order) { return order.value("is_conflict", Json(false)) == Json(true); }
}  // namespace

std::vector<const Json*> OrderSession::todayAllOrders() const {
  const std::string today = currentBizDate();
  std::vector<const Json*> out;
  // The station works from its own copies: an order saved here and not yet pushed (the
  // backend slow or away) is on its table, in recall and in the register at once. A
  // conflict under review is listed as the review shows it.
  // The maps find by walking their entries: on a busy day the dirty copies are found
  // by hash instead, once per list.
  struct Dirty {
    const Json* order;
    bool synced = false;
  };
  std::unordered_map<std::string_view, Dirty> dirtyById;
  dirtyById.reserve(dirtyOrders_.size());
  for (auto it = dirtyOrders_.begin(); it != dirtyOrders_.end(); ++it) dirtyById.emplace(it.key(), Dirty{&*it});
  auto onDay = [&today](const Json& o) {
    auto day = o.find("y_m_d");
    if (day != o.end() && day->is_string()) return day->get_ref<const std::string&>() == today;
    return textAt(o, "y_m_d") == today;
  };
  out.reserve(syncedOrders_.size() + dirtyOrders_.size());
  for (auto it = syncedOrders_.begin(); it != syncedOrders_.end(); ++it) {
    auto dirty = dirtyById.find(it.key());
    if (dirty != dirtyById.end()) dirty->second.synced = true;
    const Json& o = dirty == dirtyById.end() || underReview(*it) ? *it : *dirty->second.order;
    if (onDay(o)) out.push_back(&o);
  }
  for (auto it = dirtyOrders_.begin(); it != dirtyOrders_.end(); ++it)
    if (!dirtyById.at(it.key()).synced && onDay(*it)) out.push_back(&*it);
  return out;
}

std::vector<const Json*> OrderSession::todayLiveOrders() const {
  std::vector<const Json*> out;
  for (const Json* o : todayAllOrders())
    if (isOpen(*o)) out.push_back(o);
  return out;
}

int OrderSession::conflictCount() const {
  int n = 0;
  for (const auto& o : syncedOrders_)
    if (o.value("is_conflict", Json(false)) == Json(true)) ++n;
  return n;
}

QCoro::Task<FetchResult> OrderSession::fetchTodayAllOrders() { return fetchAndMerge("fetch_today_all_orders"); }
QCoro::Task<FetchResult> OrderSession::fetchLiveOrders() { return fetchAndMerge("fetch_live_orders"); }

namespace {
// A conflict under review survives a refresh from the backend.
void carryConflict(Json& incoming, const Json* held) {
  if (!held || held->value("is_conflict", Json(false)) != Json(true)) return;
  incoming["is_conflict"] = true;
  incoming["conflict"] = held->value("conflict", Json(nullptr));
  incoming["open"] = true;
}
}  // namespace

QCoro::Task<FetchResult> OrderSession::fetchAndMerge(const char* function) {
  Json params{{"p_store_id", storeId_}, {"p_y_m_d", currentBizDate()}};
  QPointer<OrderSession> self(this);
  auto reply = co_await deps_.backend.rpc(function, std::move(params));
  if (!self) co_return FetchResult::failure(OrderBackendOutcome::unreachable, "The store closed");
  if (!reply) co_return FetchResult::failure(reply.outcome(), reply.message());
  const Json& rows = reply.value();
  // An answer that is not a list is not "no orders": the day's orders stay as they were.
  if (!rows.is_array())
    co_return FetchResult::failure(OrderBackendOutcome::failed,
                                   std::string("The day's orders could not be read: the answer of ") + function +
                                       " is not a list of orders");
  if (rows.empty()) co_return FetchResult::success(OrderBackendOutcome::ok, {});
  {
    auto guard = co_await lock_.lock();
    for (const auto& row : rows) {
      if (!row.is_object()) continue;
      auto data = row.find("data");
      if (data == row.end() || !data->is_object()) continue;
      std::string id = textAt(*data, "uuid");
      if (id.empty()) id = textAt(*data, "id");
      if (id.empty()) continue;
      if (dirtyOrders_.contains(id)) {
        (void)takeOwnWriteAsBase(id, *data);
        continue;
      }
      // A row older than a save this station was answered for left the backend before
      // that save: it would undo the base the answer gave.
      if (auto produced = producedVersions_.find(id); produced != producedVersions_.end() && produced->is_number() &&
                                                      safeInt(data->value("version", Json(nullptr)), 0) < safeInt(*produced, 0))
        continue;
      Json copy = *data;
      auto held = syncedOrders_.find(id);
      carryConflict(copy, held == syncedOrders_.end() ? nullptr : &*held);
      syncedOrders_[id] = std::move(copy);
      syncedRows_.stored(id);
    }
    saveSyncedCache();
  }
  notify();
  co_return FetchResult::success(OrderBackendOutcome::ok, {});
}

QCoro::Task<> OrderSession::addToSynced(std::string id, Json order) {
  auto guard = co_await lock_.lock();
  if (dirtyOrders_.contains(id)) {
    if (takeOwnWriteAsBase(id, order)) {
      saveSyncedCache();
      co_return;
    }
    debug("addToSynced: skipping " + id + " (dirty order exists)");
    co_return;
  }
  auto held = syncedOrders_.find(id);
  const Json* heldCopy = held == syncedOrders_.end() ? nullptr : &*held;
  if (heldCopy) {
    const auto heldVersion = safeInt(heldCopy->value("version", Json(nullptr)), 0);
    const auto incoming = safeInt(order.value("version", Json(nullptr)), 0);
    if (incoming < heldVersion) {
      debug("addToSynced: skipping " + id + " (stale version " + std::to_string(incoming) + " < " +
            std::to_string(heldVersion) + ")");
      co_return;
    }
  }
  carryConflict(order, heldCopy);
  syncedOrders_[id] = std::move(order);
  syncedRows_.stored(id);
  saveSyncedCache();
  notify();
}

QCoro::Task<> OrderSession::removeFromSynced(std::string id) {
  auto guard = co_await lock_.lock();
  if (syncedOrders_.erase(id) == 0) co_return;
  syncedRows_.removed(id);
  saveSyncedCache();
  notify();
}

QCoro::Task<> OrderSession::discardLocalOrder(std::string id) {
  {
    auto guard = co_await lock_.lock();
    dirtyOrders_.erase(id);
    syncedOrders_.erase(id);
    sentOrders_.erase(id);
    producedVersions_.erase(id);
    for (RowNotes* notes : {&dirtyRows_, &syncedRows_, &sentRows_, &producedRows_}) notes->removed(id);
    saveCaches();
  }
  notify();
}

// ---- saving ----------------------------------------------------------------------

void OrderSession::_validateOrderForUpsert(const Json& order) {
  // The texts name the order by id: its contents carry customer data.
  const std::string id = order.is_object() ? textAt(order, "uuid") : std::string{};
  if (!order.is_object() || textAt(order, "store_id").empty())
    throw OrderStateError("Missing store_id for order " + id);
  if (textAt(order, "y_m_d").empty()) throw OrderStateError("Missing y_m_d for order " + id);
  auto data = order.find("data");
  if (data == order.end() || data->is_null()) throw OrderStateError("Missing data payload for order " + id);
}

namespace {
void collectIds(const Json& ticket, const char* list, std::vector<std::string>& out) {
  auto data = ticket.find("data");
  if (data == ticket.end() || !data->is_object()) return;
  auto items = data->find(list);
  if (items == data->end() || !items->is_array()) return;
  for (const auto& item : *items) {
    if (!item.is_object()) continue;
    auto id = item.find("id");
    if (id != item.end() && !id->is_null()) out.push_back(text(*id));
  }
}

// The ids of a list across the root ticket and every split ticket: a line or payment
// that moved between tickets on the other station is still there.
std::vector<std::string> idsOf(const Json& order, const char* list) {
  std::vector<std::string> out;
  collectIds(order, list, out);
  auto splits = order.find("splits");
  if (splits != order.end() && splits->is_array())
    for (const auto& split : *splits)
      if (split.is_object()) collectIds(split, list, out);
  std::sort(out.begin(), out.end());
  return out;
}

// The lines of the root ticket and every split ticket, by id.
std::map<std::string, const Json*> linesById(const Json& order) {
  std::map<std::string, const Json*> out;
  auto take = [&out](const Json& ticket) {
    auto data = ticket.find("data");
    if (data == ticket.end() || !data->is_object()) return;
    auto lines = data->find("details");
    if (lines == data->end() || !lines->is_array()) return;
    for (const auto& line : *lines) {
      auto id = line.is_object() ? line.find("id") : line.end();
      if (line.is_object() && id != line.end() && !id->is_null()) out.emplace(text(*id), &line);
    }
  };
  take(order);
  auto splits = order.find("splits");
  if (splits != order.end() && splits->is_array())
    for (const auto& split : *splits)
      if (split.is_object()) take(split);
  return out;
}

// A line as edited, without what pricing writes into it: another build may price it
// differently.
Json lineAsEdited(const Json& line) {
  Json out = line;
  for (const char* key : {"item_sub_total", "sub_total", "disc_total", "disc_total_v"}) out.erase(key);
  if (auto subs = out.find("subs"); subs != out.end() && subs->is_array())
    for (auto& sub : *subs)
      if (sub.is_object()) sub.erase("sub_total");
  return out;
}
}  // namespace

bool OrderSession::_isRealConflict(const Json* local, const Json& server, const Json* base) {
  if (!local) return false;
  // Split tickets count too: payments taken on a split ticket must never be dropped.
  for (const char* list : {"details", "pay"}) {
    const auto serverIds = idsOf(server, list);
    for (const auto& id : idsOf(*local, list))
      if (!std::binary_search(serverIds.begin(), serverIds.end(), id)) return true;
  }
  if (!base) return false;
  // A line both copies hold that this station changed since its base (a count raised, a
  // modifier, a kitchen send, a void) and that the other station's copy does not carry:
  // taking the backend copy would drop it unseen.
  const auto baseLines = linesById(*base);
  const auto serverLines = linesById(server);
  for (const auto& [id, line] : linesById(*local)) {
    auto was = baseLines.find(id);
    auto now = serverLines.find(id);
    if (was == baseLines.end() || now == serverLines.end()) continue;
    const Json mine = lineAsEdited(*line);
    if (!deepEquals(mine, lineAsEdited(*was->second)) && !deepEquals(mine, lineAsEdited(*now->second))) return true;
  }
  return false;
}

QCoro::Task<SaveResult> OrderSession::upsertOrderRemote(std::string id) {
  std::optional<Json> copy;
  {
    auto guard = co_await lock_.lock();
    if (!dirtyOrders_.contains(id)) co_return SaveResult::success(SaveOutcome::unchanged, {});
    copy = snapshot(id);
  }
  if (!copy) co_return SaveResult::success(SaveOutcome::unchanged, {});
  bool same = false;
  {
    auto guard = co_await lock_.lock();
    same = unchangedSinceSync(id);
  }
  if (!same) co_return co_await forceUpsertOrderRemote(id);
  {
    auto guard = co_await lock_.lock();
    dirtyOrders_.erase(id);
    dirtyRows_.removed(id);
    saveCaches();
  }
  notify();
  co_return SaveResult::success(SaveOutcome::unchanged, {});
}

QCoro::Task<SaveResult> OrderSession::forceUpsertOrderRemote(std::string id) {
  auto guard = co_await lock_.lock();
  co_return co_await forceUpsertLocked(id);
}

namespace {
// The order as the station wrote it, without what the backend or a save adds to it.
Json writtenPart(Json order) {
  for (const char* mark : {"version", "uuid", "synced", "open", "is_conflict", "conflict"}) order.erase(mark);
  return order;
}

// What every edit stamps and every answer marks (pricing copies the time of the edit
// before into the summary): two copies equal apart from these hold the same order.
Json orderContentOf(Json order) {
  for (const char* mark : {"version", "uuid", "synced", "local_rev", "updated_at", "is_conflict", "conflict"})
    order.erase(mark);
  if (auto facts = order.find("facts"); facts != order.end() && facts->is_object()) facts->erase("updated_at");
  return order;
}

// Copies kept per order while answers are outstanding: enough for a long offline spell
// of saves, any of which may have been stored, without growing without end.
constexpr std::size_t kSentKept = 32;
// A refusal over the station's payment is met by merging the payment and saving again;
// a backend that keeps moving under it leaves the rest to the review.
constexpr int kPaymentMerges = 4;

bool isOwnVersion(const Json& produced, const std::string& id, const Json& version) {
  auto it = produced.find(id);
  return version.is_number() && it != produced.end() && it->is_number() && deepEquals(*it, version);
}

bool isOwnCopy(const Json& sentCopies, const std::string& id, const Json& stored) {
  auto sent = sentCopies.find(id);
  if (sent == sentCopies.end() || !sent->is_array()) return false;
  for (const auto& copy : *sent)
    if (deepEquals(writtenPart(copy), stored)) return true;
  return false;
}

// Appends to `target` every entry of `list` ("details", "pay") in `from` it lacks and
// `skip` does not name, on the ticket that took it (a split ticket by id, else by place,
// else the order). True when any was.
bool mergeMissingEntries(Json& target, const Json& from, const char* list, const std::vector<std::string>& skip) {
  std::vector<std::string> have = idsOf(target, list);
  have.insert(have.end(), skip.begin(), skip.end());
  auto append = [&](Json& ticket, const Json& entry) {
    if (!ticket["data"].is_object()) ticket["data"] = Json::object();
    if (!ticket["data"][list].is_array()) ticket["data"][list] = Json::array();
    ticket["data"][list].push_back(entry);
  };
  auto missing = [&](const Json& ticket, const std::function<void(const Json&)>& add) {
    auto data = ticket.find("data");
    if (data == ticket.end() || !data->is_object()) return;
    auto entries = data->find(list);
    if (entries == data->end() || !entries->is_array()) return;
    for (const auto& entry : *entries) {
      if (!entry.is_object() || !entry.contains("id") || entry["id"].is_null()) continue;
      const std::string id = text(entry["id"]);
      if (std::find(have.begin(), have.end(), id) != have.end()) continue;
      have.push_back(id);
      add(entry);
    }
  };
  bool merged = false;
  missing(from, [&](const Json& entry) {
    merged = true;
    append(target, entry);
  });
  auto splits = from.find("splits");
  if (splits == from.end() || !splits->is_array()) return merged;
  for (std::size_t i = 0; i < splits->size(); ++i) {
    const Json& split = (*splits)[i];
    if (!split.is_object()) continue;
    missing(split, [&](const Json& entry) {
      merged = true;
      Json* into = nullptr;
      if (target.contains("splits") && target["splits"].is_array()) {
        Json& theirs = target["splits"];
        for (auto& candidate : theirs)
          if (candidate.is_object() && textAt(candidate, "id") == textAt(split, "id") && !textAt(split, "id").empty())
            into = &candidate;
        if (!into && i < theirs.size() && theirs[i].is_object()) into = &theirs[i];
      }
      append(into ? *into : target, entry);
    });
  }
  return merged;
}

// Payments are only ever appended, so the backend copy with the station's added is what
// both stations hold.
bool mergeMissingPayments(Json& target, const Json& local) { return mergeMissingEntries(target, local, "pay", {}); }

// The station's copy kept for review. A copy edited under review, or the review's own
// copy, still carries the earlier kept copy, whose lines and payments never reached the
// backend: they come into the new kept copy, or a second conflict before the review
// settles would drop them. Lines of the earlier copy that were on the backend copy it was
// reviewed against are not carried: the station's copy was built from that one and may
// have removed them on purpose.
Json keptCopyOf(const Json& local, const Json* reviewedBase, const std::string& build) {
  Json kept = withoutMarks(local);
  auto earlier = local.find("conflict");
  if (earlier == local.end() || !earlier->is_object()) return kept;
  const std::vector<std::string> onBackend = reviewedBase ? idsOf(*reviewedBase, "details") : std::vector<std::string>{};
  const bool lines = mergeMissingEntries(kept, *earlier, "details", onBackend);
  const bool pays = mergeMissingEntries(kept, *earlier, "pay", {});
  if (lines || pays) {
    // Carried entries leave the totals behind; the review shows the copy as priced.
    if (kept.contains("splits") && kept["splits"].is_array())
      for (auto& split : kept["splits"])
        if (split.is_object()) calcPrices(split, false, build);
    calcPrices(kept, true, build);
  }
  return kept;
}
}  // namespace

bool OrderSession::_isOwnWrite(const std::string& id, const Json& server) const {
  return isOwnVersion(producedVersions_, id, server.value("version", Json(nullptr))) ||
         isOwnCopy(sentOrders_, id, writtenPart(server));
}

bool OrderSession::takeOwnWriteAsBase(const std::string& id, const Json& incoming) {
  if (!incoming.is_object() || !_isOwnWrite(id, incoming)) return false;
  auto held = syncedOrders_.find(id);
  const std::int64_t heldVersion =
      held == syncedOrders_.end() ? 0 : safeInt(held->value("version", Json(nullptr)), 0);
  if (safeInt(incoming.value("version", Json(nullptr)), 0) <= heldVersion) return false;
  Json base = incoming;
  base["uuid"] = id;
  base["synced"] = true;
  carryConflict(base, held == syncedOrders_.end() ? nullptr : &*held);
  syncedOrders_[id] = std::move(base);
  syncedRows_.stored(id);
  debug("[" + id + "] the backend copy is this station's own save; taken as the base of its dirty copy");
  return true;
}

bool OrderSession::unchangedSinceSync(const std::string& id) const {
  auto dirty = dirtyOrders_.find(id);
  auto synced = syncedOrders_.find(id);
  if (dirty == dirtyOrders_.end() || synced == syncedOrders_.end()) return false;
  // A synced copy under review always goes out with the review's result; and while a
  // save waits for its answer the backend may hold another content than the synced copy.
  if (underReview(*synced) || sentOrders_.contains(id)) return false;
  return deepEquals(orderContentOf(*dirty), orderContentOf(*synced));
}

void OrderSession::rememberSent(const std::string& id, const Json& copy) {
  Json& list = sentOrders_[id];
  if (!list.is_array()) list = Json::array();
  if (!list.empty() && deepEquals(list.back(), copy)) return;  // the same save again: on disk already
  list.push_back(copy);
  // The first copy since the last answer is kept: a save stored just before the link
  // went down is the likeliest one on the backend. The ones after it make way.
  while (list.size() > kSentKept) list.erase(list.begin() + 1);
  // On disk before the request leaves: a kill while it is out still knows what was sent.
  sentRows_.stored(id);
  if (box_) {
    std::vector<BoxChange> row;
    sentRows_.takeInto("sent", sentOrders_, row);
    auto written = box_->writeSync(std::move(row));
    if (!written)
      logw(kTag, QStringLiteral("Box write of sent failed"), QString::fromStdString(written.message()));
  }
}

QCoro::Task<SaveResult> OrderSession::upsertOrderRemoteExpecting(std::string id, std::int64_t baseVersion) {
  auto guard = co_await lock_.lock();
  if (!dirtyOrders_.contains(id)) co_return SaveResult::success(SaveOutcome::unchanged, {});
  co_return co_await forceUpsertLocked(id, baseVersion);
}

QCoro::Task<SaveResult> OrderSession::forceUpsertLocked(const std::string& id, std::optional<std::int64_t> baseVersion) {
  // A refusal whose backend copy is this station's own earlier write, stored while its
  // answer was lost, is no conflict: that copy becomes the base and the save is sent
  // again. Bounded, since each round needs another lost answer to match.
  int ownRounds = 0, merges = 0;
  // After a refusal over the station's payments: the backend copy with them added, sent
  // in place of the dirty copy, which stays as it is until that save is stored.
  std::optional<Json> merged;
  for (;;) {
    auto snap = merged ? merged : snapshot(id);
    if (!snap) {
      logw(kTag, QString::fromStdString("forceUpsertOrderRemote: snapshot returned null for " + id));
      co_return SaveResult::success(SaveOutcome::unchanged, {});
    }
    Json copy = withoutMarks(std::move(*snap));
    copy["uuid"] = id;
    _validateOrderForUpsert(copy);

    Json row = Json::object();
    row["id"] = id;
    row["store_id"] = textAt(copy, "store_id");
    row["y_m_d"] = textAt(copy, "y_m_d");
    for (const char* key : {"kind", "source", "type"}) {
      auto it = copy.find(key);
      row[key] = it == copy.end() || it->is_null() ? Json(nullptr) : Json(text(*it));
    }
    row["status"] = copy.contains("status") ? textAt(copy, "status") : std::string("PENDING");
    row["daily_seq"] = copy.value("daily_seq", Json(nullptr));
    // A merged copy is the other station's write with the payments added, never a base
    // for the station's own copy to be sent over.
    if (!merged) rememberSent(id, copy);
    row["data"] = std::move(copy);

    auto held = syncedOrders_.find(id);
    std::int64_t expected = held == syncedOrders_.end() ? -1 : safeInt(held->value("version", Json(nullptr)), -1);
    if (baseVersion) expected = *baseVersion;
    debug("forceUpsertOrderRemote[" + id + "] expectedVersion=" + (expected < 1 ? "null" : std::to_string(expected)));
    Json params{{"p_row", std::move(row)}, {"p_expected_version", expected < 1 ? Json(nullptr) : Json(expected)}};

    QPointer<OrderSession> self(this);
    auto reply = co_await deps_.backend.rpc("upsert_order_if_version", std::move(params));
    // The store closed while the backend answered: the order stays dirty in the box.
    if (!self) co_return SaveResult::failure(SaveOutcome::savedLocally, "The store closed");
    if (!reply) {
      if (reply.outcome() == OrderBackendOutcome::unreachable)
        co_return SaveResult::failure(SaveOutcome::savedLocally, reply.message());
      logw(kTag, QString::fromStdString("forceUpsertOrderRemote[" + id + "] refused"),
           QString::fromStdString(reply.message()));
      co_return SaveResult::failure(SaveOutcome::rejected, reply.message());
    }
    const Json result = reply.value().is_object() ? reply.value() : Json::object();
    const bool ok = result.value("ok", Json(false)) == Json(true);
    const Json rowBack = result.contains("row") && result["row"].is_object() ? result["row"] : Json::object();
    const bool hasServer = rowBack.contains("data") && rowBack["data"].is_object();
    if (!hasServer) throw OrderStateError("upsert_order_if_version returned unexpected payload");

    // Found again: the held copy may have changed while the answer was out.
    const Json* reviewedBase = nullptr;
    if (auto base = syncedOrders_.find(id); base != syncedOrders_.end()) reviewedBase = &*base;
    Json server = rowBack["data"];
    server["version"] = rowBack.value("version", Json(nullptr));
    server["uuid"] = id;
    server["synced"] = true;
    const bool own = !ok && ownRounds < 3 && _isOwnWrite(id, server);
    sentOrders_.erase(id);
    sentRows_.removed(id);
    // Nothing changed since that write: it is simply the synced copy.
    const bool current = own && deepEquals(writtenPart(withoutMarks(*snapshot(id))), writtenPart(server));
    if (ok || current) {
      if (ok) {
        producedVersions_[id] = server["version"];
        producedRows_.stored(id);
      }
      // The payments are on the backend now; the rest of the station's copy waits for
      // the review.
      auto dirty = dirtyOrders_.find(id);
      if (merged && dirty != dirtyOrders_.end()) {
        debug("forceUpsertOrderRemote[" + id + "] real conflict detected; the station's payments were merged");
        server["is_conflict"] = true;
        server["conflict"] = keptCopyOf(*dirty, reviewedBase, buildNumber);
        server["open"] = true;
      } else if (dirty != dirtyOrders_.end()) {
        // Saving an order edited under review does not settle the review; the review's
        // own copy comes without the mark.
        carryConflict(server, &*dirty);
      }
      const bool review = merged && dirty != dirtyOrders_.end();
      dirtyOrders_.erase(id);
      syncedOrders_[id] = std::move(server);
      dirtyRows_.removed(id);
      syncedRows_.stored(id);
      saveCaches();
      notify();
      if (review) co_return SaveResult::success(SaveOutcome::conflict, SaveInfo{true});
      co_return SaveResult::success(SaveOutcome::synced, {});
    }
    if (own) {
      ++ownRounds;
      debug("forceUpsertOrderRemote[" + id + "] backend holds this station's earlier save; sending again");
      syncedOrders_[id] = std::move(server);
      syncedRows_.stored(id);
      saveCaches();
      // The own write is the base now.
      baseVersion.reset();
      merged.reset();
      continue;
    }
    auto dirty = dirtyOrders_.find(id);
    const Json* local = dirty == dirtyOrders_.end() ? nullptr : &*dirty;
    const bool real = _isRealConflict(local, server, reviewedBase);
    // A payment is money taken: it never waits in a review copy only. It goes onto the
    // backend copy (payments are only appended, by id) and that copy is saved at once.
    if (real && local && merges < kPaymentMerges) {
      Json withPayments = withoutMarks(server);
      if (mergeMissingPayments(withPayments, *local)) {
        ++merges;
        debug("forceUpsertOrderRemote[" + id + "] merging the station's payments onto the backend copy");
        if (withPayments.contains("splits") && withPayments["splits"].is_array())
          for (auto& split : withPayments["splits"])
            if (split.is_object()) calcPrices(split, false, buildNumber);
        calcPrices(withPayments, true, buildNumber);
        withPayments["synced"] = false;
        withPayments["local_rev"] = safeInt(withPayments.value("local_rev", Json(nullptr)), 0) + 1;
        updateOrderTimestamp(withPayments);
        baseVersion = safeInt(server.value("version", Json(nullptr)), -1);
        merged = std::move(withPayments);
        continue;
      }
    }
    if (real) {
      debug("forceUpsertOrderRemote[" + id + "] real conflict detected");
      server["is_conflict"] = true;
      // Without the marks a reviewed copy carries, so kept copies never nest.
      if (local) server["conflict"] = keptCopyOf(*local, reviewedBase, buildNumber);
    } else {
      debug("forceUpsertOrderRemote[" + id + "] false conflict - local is subset of server");
      // A review still open on the station's copy stays open.
      carryConflict(server, local);
    }
    server["open"] = true;
    syncedOrders_[id] = std::move(server);
    dirtyOrders_.erase(id);
    syncedRows_.stored(id);
    dirtyRows_.removed(id);
    saveCaches();
    notify();
    co_return SaveResult::success(SaveOutcome::conflict, SaveInfo{real});
  }
}

QCoro::Task<int> OrderSession::pushDirtyOrders() {
  std::vector<std::string> ids;
  for (auto it = dirtyOrders_.begin(); it != dirtyOrders_.end(); ++it) ids.push_back(it.key());
  int pushed = 0;
  QPointer<OrderSession> self(this);
  for (const auto& id : ids) {
    if (!self) break;
    if (!dirtyOrders_.contains(id)) continue;
    try {
      auto guard = co_await lock_.lock();
      // Another push (the one the opening started, a user's) may have saved it while
      // this one waited: its synced copy, perhaps a conflict under review, is not sent
      // again, or the review's local copy would be dropped.
      if (!dirtyOrders_.contains(id)) continue;
      // Marks written again as they were leave nothing to write: no version, no event
      // to every station.
      if (unchangedSinceSync(id)) {
        dirtyOrders_.erase(id);
        dirtyRows_.removed(id);
        saveCaches();
        notify();
        ++pushed;
        continue;
      }
      auto saved = co_await forceUpsertLocked(id);
      if (!self) break;
      // A hung or failing backend fails the next order the same way: stop here, the
      // orders stay dirty and go with a later save.
      if (saved.outcome() == SaveOutcome::savedLocally) break;
      if (saved) ++pushed;
    } catch (const OrderStateError& e) {
      logw(kTag, QString::fromStdString("Dirty order " + id + " not pushed"), QString::fromUtf8(e.what()));
    }
  }
  co_return pushed;
}

}  // namespace kestrio
