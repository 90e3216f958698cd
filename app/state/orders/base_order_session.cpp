/*
 * Orders live in a dirty and a synced JSON map, and a lookup tries the dirty one first. An edit
 * takes lock_, changes a copy of the order or of one split, and hands the result to replaceOrder,
 * which stamps it, puts it in the dirty map, queues its row, tells the screens and then waits for
 * the disk. RowNotes ties these steps together: a note names a row still to be written and, for
 * the dirty and synced maps, an id the next ordersChanged reports. Building a write empties the
 * notes, so a failed dirty write has to put them back.
 */
#include "app/state/orders/base_order_session.h"

#include "app/domain/orders/order_pricing.h"
#include "app/platform/local_box.h"
#include "app/utils/log.h"

#include <algorithm>
#include <utility>

namespace kestrio {
namespace {

// One static object lets the lookups that return a reference answer "nothing there" without a
// dangling temporary, and callers can still call find() on it.
const Json& emptyMap() {
  static const Json empty = Json::object();
  return empty;
}

// The pointer leads into the map itself, so it holds only while that entry stays in place.
const Json* find(const Json& map, const std::string& id) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : &*it;
}

}  // namespace

namespace {
void logFailedWrite(const StorageResult& written, const char* what) {
  if (written) return;
  logw(QStringLiteral("OrderSession"), QStringLiteral("Box write of %1 failed").arg(what),
       QString::fromStdString(written.message()));
}
}  // namespace

BaseOrderSession::BaseOrderSession(std::shared_ptr<LocalBox> box, std::string storeId)
    : storeId_(std::move(storeId)), box_(std::move(box)) {}

BaseOrderSession::~BaseOrderSession() = default;

// replaceOrder leaves the synced copy where it is, so an edited order can be in both maps; the
// dirty copy is the newer one and has to win.
const Json* BaseOrderSession::getById(const std::string& id) const {
  if (const Json* d = find(dirtyOrders_, id)) return d;
  return find(syncedOrders_, id);
}

std::vector<const Json*> BaseOrderSession::all() const {
  std::vector<const Json*> out;
  out.reserve(dirtyOrders_.size() + syncedOrders_.size());
  for (const auto& o : dirtyOrders_) out.push_back(&o);
  for (const auto& o : syncedOrders_) out.push_back(&o);
  return out;
}

std::string BaseOrderSession::kind(const std::string& id) const {
  const Json* o = getById(id);
  if (!o || !o->is_object()) return {};
  auto it = o->find("kind");
  return it != o->end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// With two splits, idx 1 gives the second split, while 2 or -3 falls through to the whole order.
// The result refers into `order` and must not outlive it.
const Json& BaseOrderSession::ticketDataFor(const Json& order, int idx) {
  if (!order.is_object()) return emptyMap();
  if (idx == -1) return order;
  auto splits = order.find("splits");
  if (splits != order.end() && splits->is_array() && idx >= 0 && idx < static_cast<int>(splits->size()))
    return (*splits)[idx];
  return order;
}

const Json& BaseOrderSession::ticketDataFor(const std::string& id, int idx) const {
  const Json* o = getById(id);
  return o ? ticketDataFor(*o, idx) : emptyMap();
}

// Returns a copy, which later edits do not touch, and tells an unknown order (none) from an empty
// ticket, which ticketDataFor by id cannot.
std::optional<Json> BaseOrderSession::snapshot(const std::string& id, int idx) const {
  const Json* o = getById(id);
  if (!o) return std::nullopt;
  return ticketDataFor(*o, idx);
}

// Walks ticket, data, details and gives the first line whose id matches; a missing or wrongly
// typed level ends in the empty object.
const Json& BaseOrderSession::getDetail(const std::string& id, const std::string& detailId, int idx) const {
  const Json& ticket = ticketDataFor(id, idx);
  auto data = ticket.find("data");
  if (data == ticket.end() || !data->is_object()) return emptyMap();
  auto details = data->find("details");
  if (details == data->end() || !details->is_array()) return emptyMap();
  for (const auto& line : *details) {
    if (!line.is_object()) continue;
    auto lineId = line.find("id");
    if (lineId == line.end()) continue;
    // Ids that are not text are compared by their JSON form, so a line with the number 42 is found
    // by "42".
    const std::string text = lineId->is_string() ? lineId->get<std::string>() : lineId->dump();
    if (text == detailId) return line;
  }
  return emptyMap();
}

namespace {
std::optional<std::string> selectedField(const Json* ticket, const char* key) {
  if (!ticket || !ticket->is_object()) return std::nullopt;
  auto sel = ticket->find("selected");
  if (sel == ticket->end() || !sel->is_object()) return std::nullopt;
  auto v = sel->find(key);
  // focusItem stores a null mod_id when a line is selected without a modifier, so null reads as no
  // selection.
  if (v == sel->end() || v->is_null()) return std::nullopt;
  return v->is_string() ? v->get<std::string>() : v->dump();
}
}  // namespace

std::optional<std::string> BaseOrderSession::selectedDetailId(const std::string& id, int idx) const {
  const Json* order = getById(id);
  return selectedField(order ? &ticketDataFor(*order, idx) : nullptr, "detail_id");
}

std::optional<std::string> BaseOrderSession::selectedModId(const std::string& id, int idx) const {
  const Json* order = getById(id);
  return selectedField(order ? &ticketDataFor(*order, idx) : nullptr, "mod_id");
}

QCoro::Task<> BaseOrderSession::editOrder(std::string id, EditFn fn, int idx) {
  // Held until the coroutine ends, store included. Otherwise two edits could start from the same
  // copy and the later one would drop the earlier one's change.
  auto guard = co_await lock_.lock();
  const Json* held = find(dirtyOrders_, id);
  if (!held) held = find(syncedOrders_, id);
  if (!held) throw OrderStateError("Order " + id + " not found");

  const Json& order = *held;
  const auto splits = order.find("splits");
  const int splitCount = splits != order.end() && splits->is_array() ? static_cast<int>(splits->size()) : 0;
  // `fn` works on a copy, so if it throws, the held order is still as it was.
  Json copy = ticketDataFor(order, idx);
  fn(copy);
  if (idx == -1) {
    calcPrices(copy, true, buildNumber);
    replaceOrder(id, std::move(copy));
  } else if (idx >= 0 && idx < splitCount) {
    // The split is priced first and put back into a copy of the whole order, which is then priced
    // with the new split in place. For idx 1 of three splits, splits 0 and 2 come unchanged from
    // the held order.
    calcPrices(copy, false, buildNumber);
    Json result = order;
    result["splits"][idx] = std::move(copy);
    calcPrices(result, true, buildNumber);
    replaceOrder(id, std::move(result));
  } else {
    replaceOrder(id, std::move(copy));
  }
}

QCoro::Task<> BaseOrderSession::focusItem(std::string detailId, std::string id, int idx,
                                          std::optional<std::string> modId) {
  {
    // Selecting what is already selected writes nothing: no save, no redraw of every
    // screen over the order. A tap's new line comes selected by its insert.
    auto guard = co_await lock_.lock();
    // An unknown id gives the empty object here, which matches no selection, so it is editOrder
    // below that throws for it.
    const Json& ticket = ticketDataFor(id, idx);
    auto held = ticket.find("selected");
    // A selection without a mod_id counts as null, so it equals a request without a modifier.
    if (held != ticket.end() && held->is_object() && held->value("detail_id", Json()) == Json(detailId) &&
        held->value("mod_id", Json()) == (modId ? Json(*modId) : Json(nullptr)))
      co_return;
  }
  // The guard above is released by now, which it must be: editOrder takes the same lock. Another
  // edit may slip in between, but the selection is written onto whatever ticket is held then.
  co_await editOrder(
      std::move(id),
      [&](Json& ticket) {
        ticket["selected"] = Json{{"detail_id", detailId}, {"mod_id", modId ? Json(*modId) : Json(nullptr)}};
      },
      idx);
}

// The id must already be in one of the maps, so new orders do not enter here. With a box, the
// calling thread is blocked until the row's write has finished or failed.
void BaseOrderSession::replaceOrder(const std::string& id, Json order) {
  if (!find(dirtyOrders_, id) && !find(syncedOrders_, id)) throw OrderStateError("Order " + id + " not found");
  // readRows refuses a row whose uuid differs from its key, so the two are made equal before the
  // row is written.
  order["uuid"] = id;
  order["synced"] = false;
  const auto rev = order.find("local_rev");
  // A missing or non-numeric local_rev counts as 0, so the first store gives 1, and a held 7
  // becomes 8.
  const std::int64_t current = rev != order.end() && rev->is_number() ? rev->get<std::int64_t>() : 0;
  order["local_rev"] = current + 1;
  updateOrderTimestamp(order);
  // If the order was only in the synced map, operator[] first makes a null entry, and `replaced`
  // is null. The old copy goes to the box along with the write instead of being destroyed here.
  Json replaced = std::exchange(dirtyOrders_[id], std::move(order));
  dirtyRows_.stored(id);
  if (!box_) return notify();
  // The writer serialises and syncs the row while the screens are told; it is on disk
  // before the edit returns.
  const RowNotes noted = dirtyRows_;
  std::vector<BoxChange> changes;
  // This empties the notes before the screens are told, so a change a listener makes is noted
  // afresh and not lost with this write. Rows left over from an earlier failed write go along too.
  dirtyRows_.takeInto("dirty", dirtyOrders_, changes);
  std::vector<Json> release;
  release.push_back(std::move(replaced));
  const std::uint64_t ticket = box_->writeLater(std::move(changes), std::move(release));
  notify();
  if (const auto& meanwhile = whileRowSyncs()) meanwhile();
  const StorageResult written = box_->waitFor(ticket);
  // Written with the next save, then.
  if (!written) dirtyRows_.restore(noted);
  logFailedWrite(written, "dirty");
}

std::function<void()>& BaseOrderSession::whileRowSyncs() {
  // A function-local static, so one hook serves all sessions of the process.
  static std::function<void()> fn;
  return fn;
}

void BaseOrderSession::setWhileRowSyncs(std::function<void()> fn) { whileRowSyncs() = std::move(fn); }

// The lock keeps an edit in progress from storing its order back into the emptied maps. Screens
// are not told here; the next notify() reports that any order may have changed.
QCoro::Task<> BaseOrderSession::clearAllLocal() {
  auto guard = co_await lock_.lock();
  clearMaps();
  if (box_) (void)removeLists({"dirty", "synced", "sent", "produced"});
}

void BaseOrderSession::clearMaps() {
  dirtyOrders_ = Json::object();
  syncedOrders_ = Json::object();
  sentOrders_ = Json::object();
  producedVersions_ = Json::object();
  // The notes go with the maps, or a later save would still produce deletes for orders no longer
  // held.
  for (RowNotes* notes : {&dirtyRows_, &syncedRows_, &sentRows_, &producedRows_}) notes->clear();
  anyChangedSinceTold_ = true;
}

std::string BaseOrderSession::now() const {
  const QDateTime t = clock();
  QString text = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  return text.toStdString();
}

void BaseOrderSession::updateOrderTimestamp(Json& order) const { order["updated_at"] = now(); }

void BaseOrderSession::notify() {
  std::optional<std::vector<std::string>> told;
  if (!anyChangedSinceTold_) {
    // Sorted first because unique() drops only neighbouring repeats: b, a, b becomes a, b.
    told = std::move(changedSinceTold_);
    std::sort(told->begin(), told->end());
    told->erase(std::unique(told->begin(), told->end()), told->end());
  }
  // Reset before the signal, so an edit made by a listener starts a list of its own.
  changedSinceTold_.clear();
  anyChangedSinceTold_ = false;
  // A listener's own edit tells its change inside this one.
  std::optional<std::vector<std::string>> outer = std::exchange(told_, std::move(told));
  emit ordersChanged();
  // After a nested signal, the listeners still to be called for the outer one see the outer list
  // again.
  told_ = std::move(outer);
}

void BaseOrderSession::RowNotes::stored(const std::string& id) {
  // Pushed even if the id is already noted, because this list is emptied by notify() and the notes
  // by a save, each at its own time.
  if (touched_) touched_->push_back(id);
  auto held = std::find_if(notes_.begin(), notes_.end(), [&](const Note& n) { return n.id == id; });
  if (held == notes_.end()) {
    notes_.push_back({id, false});
  } else if (held->left) {
    // Back in the map, at its end: its row goes after the others noted before.
    Note note = std::move(*held);
    notes_.erase(held);
    notes_.push_back(std::move(note));
  }
}

// Replays the newer notes onto the earlier ones. With a, b earlier and a since removed, removed()
// marks a and stored() moves it to the end: b, a (left). stored() does not clear the mark, so a's
// row is still deleted.
void BaseOrderSession::RowNotes::restore(const RowNotes& earlier) {
  RowNotes merged = earlier;
  for (const Note& n : notes_) {
    if (n.left) merged.removed(n.id);
    merged.stored(n.id);
  }
  notes_ = std::move(merged.notes_);
}

void BaseOrderSession::RowNotes::removed(const std::string& id) {
  if (touched_) touched_->push_back(id);
  auto held = std::find_if(notes_.begin(), notes_.end(), [&](const Note& n) { return n.id == id; });
  if (held == notes_.end()) notes_.push_back({id, true});
  else held->left = true;
}

void BaseOrderSession::RowNotes::takeInto(const std::string& list, const Json& map, std::vector<BoxChange>& out) {
  for (auto& note : notes_) {
    std::string key = rowKey(list, note.id);
    auto entry = map.find(note.id);
    // Three cases: an entry in the map that never left gives one write; one no longer in the map
    // gives one delete; one that left and came back gives a delete and then a write, so its row
    // goes in last.
    if (entry == map.end() || note.left) out.push_back({key, std::nullopt});
    if (entry != map.end()) out.push_back({std::move(key), *entry});
  }
  // The caller must copy the notes beforehand if it wants to retry after a failed write.
  notes_.clear();
}

// Adds to `into` without emptying it and notes nothing, so rows just read are not written back.
// `damaged` has to be callable, as it is invoked without a check.
void BaseOrderSession::readRows(const std::string& list, Json& into,
                                const std::function<void(const std::string&, std::string)>& damaged) const {
  if (!box_) return;
  const std::string prefix = list + "/";
  box_->forEachWithPrefix(prefix, [&](const std::string& key, const Json& row) {
    const std::string id = key.substr(prefix.size());
    auto uuid = row.is_object() ? row.find("uuid") : row.end();
    // The order of the tests matters: the uuid is read only once the row is known to be an object
    // and the uuid to be text.
    if (id.empty() || !row.is_object() || uuid == row.end() || !uuid->is_string() || uuid->get_ref<const std::string&>() != id) {
      damaged(key, row.dump());
      return;
    }
    into[id] = row;
  });
}

// Needs a box; the caller checks for it. Keys are collected during the walk and deleted afterwards
// in one write.
StorageResult BaseOrderSession::removeLists(const std::vector<std::string>& lists) {
  std::vector<BoxChange> changes;
  for (const auto& list : lists) {
    const std::string prefix = list + "/";
    box_->forEachWithPrefix(prefix, [&](const std::string& key, const Json&) { changes.push_back({key, std::nullopt}); });
    changes.push_back({list, std::nullopt});
  }
  return box_->writeSync(std::move(changes));
}

// The dirty rows are on disk before an edit returns, so nothing the station entered is
// lost by a restart; a failed write is logged and the map stays as it is.
void BaseOrderSession::saveDirtyCache() {
  if (!box_ || dirtyRows_.empty()) return;
  const RowNotes noted = dirtyRows_;
  std::vector<BoxChange> changes;
  dirtyRows_.takeInto("dirty", dirtyOrders_, changes);
  const StorageResult written = box_->writeSync(std::move(changes));
  // Written with the next save, then.
  if (!written) dirtyRows_ = noted;
  logFailedWrite(written, "dirty");
}

// The backend holds these copies: a restart reads them again, so they need not wait for the disk.
void BaseOrderSession::saveSyncedCache() {
  if (!box_ || syncedRows_.empty()) return;
  std::vector<BoxChange> changes;
  syncedRows_.takeInto("synced", syncedOrders_, changes);
  box_->writeLater(std::move(changes));
}

// An order moving from dirty to synced, once noted in both, gives a delete of "dirty/<uuid>" and a
// write of "synced/<uuid>" in the same batch.
void BaseOrderSession::saveCaches() {
  if (!box_) return;
  const RowNotes noted[] = {dirtyRows_, syncedRows_, sentRows_, producedRows_};
  std::vector<BoxChange> changes;
  dirtyRows_.takeInto("dirty", dirtyOrders_, changes);
  syncedRows_.takeInto("synced", syncedOrders_, changes);
  sentRows_.takeInto("sent", sentOrders_, changes);
  producedRows_.takeInto("produced", producedVersions_, changes);
  if (changes.empty()) return;
  const StorageResult written = box_->writeSync(std::move(changes));
  if (!written) {
    // The indexes follow the order of `noted` above; a list added there needs its line here.
    dirtyRows_ = noted[0];
    syncedRows_ = noted[1];
    sentRows_ = noted[2];
    producedRows_ = noted[3];
  }
  logFailedWrite(written, "dirty and synced");
}

std::vector<std::string> BaseOrderSession::readStringList(const std::string& key) const {
  std::vector<std::string> out;
  if (!box_) return out;
  auto value = box_->get(key);
  if (!value || !value->is_array()) return out;
  // Elements that are not text are kept in their JSON form, so [7, "a"] reads as "7", "a".
  for (const auto& v : *value) out.push_back(v.is_string() ? v.get<std::string>() : v.dump());
  return out;
}

namespace {
StorageResult noBox() { return StorageResult::failure(StorageOutcome::failed, "No box for the order session"); }
}  // namespace

// The arguments are taken by value because the coroutine may resume after the caller's own strings
// are gone.
QCoro::Task<StorageResult> BaseOrderSession::writeStringList(std::string key, std::vector<std::string> texts) {
  if (!box_) co_return noBox();
  Json list = Json::array();
  for (auto& t : texts) list.push_back(std::move(t));
  co_return co_await box_->put(std::move(key), std::move(list));
}

std::optional<std::string> BaseOrderSession::readString(const std::string& key) const {
  if (!box_) return std::nullopt;
  auto value = box_->get(key);
  // Unlike readStringList, a value that is not text is not converted but reads as absent.
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

QCoro::Task<StorageResult> BaseOrderSession::writeString(std::string key, std::string text) {
  if (!box_) co_return noBox();
  co_return co_await box_->put(std::move(key), Json(std::move(text)));
}

std::optional<Json> BaseOrderSession::readJsonMap(const std::string& key) const {
  if (!box_) return std::nullopt;
  auto value = box_->get(key);
  if (!value) return std::nullopt;
  // The value may be stored as an object or as text holding one; both give the same result.
  if (value->is_object()) return value;
  if (!value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
  Json decoded = Json::parse(value->get<std::string>(), nullptr, false);
  if (!decoded.is_object()) return std::nullopt;
  return decoded;
}

QCoro::Task<StorageResult> BaseOrderSession::deleteKey(std::string key) {
  if (!box_) co_return noBox();
  co_return co_await box_->remove(std::move(key));
}

Json BaseOrderSession::deserializeOrder(const std::string& text) {
  // With exceptions off, bad JSON gives a discarded value, which is not an object either, so both
  // failures end in the one throw below.
  Json value = Json::parse(text, nullptr, false);
  if (!value.is_object()) throw OrderStateError("Stored order is not a JSON object");
  return value;
}

}  // namespace kestrio
