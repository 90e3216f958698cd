/*
 * Keeps a guest's orders on the device and carries them to the backend. Orders live in two maps
 * keyed by uuid, dirty and synced, and currentOrderId_ names the one being worked on; load
 * replaces all this with what the box holds. Drafts are made from the store's order template, and
 * edits run through the base class and end in save, which writes the state back. A submit marks
 * the new lines, sends the order and takes the marks back if the call fails. Tokens, secrets and
 * amounts due sit beside the orders, matched by table or uuid.
 */
#include "app/state/orders/online_order_session.h"

#include <QUuid>
#include <algorithm>
#include <tuple>

#include "app/domain/orders/guest_order_pricing.h"
#include "app/domain/orders/guest_order_rules.h"
#include "app/utils/money.h"
#include "app/domain/orders/order_temp.h"
#include "app/state/menu_session.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/store/public_store_context.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kOnlineOrderSessionTag = QStringLiteral("OnlineOrderSession");

// Reads a field as text. A value that is not a string comes back as its JSON text, so the number
// 12 reads as "12"; a missing key, a null or a map that is not an object reads as empty. Callers
// take empty to mean absent.
std::string textIn(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// An entry of "dirty" or "synced": JSON text, or a map an older build stored as is.
std::optional<Json> decodeEntry(const Json& entry, QString& error) {
  Json decoded = entry;
  if (entry.is_string()) {
    try {
      decoded = Json::parse(entry.get<std::string>());
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
      return std::nullopt;
    }
  }
  if (!decoded.is_object()) {
    error = QStringLiteral("not an order map");
    return std::nullopt;
  }
  // The uuid is the key of the order maps, so an entry without one could not be filed or found
  // again.
  if (textIn(decoded, "uuid").empty()) {
    error = QStringLiteral("no uuid");
    return std::nullopt;
  }
  return decoded;
}

// The pending hosted-checkout record the backend settles.
Json pendingCheckoutRecord(const std::string& orderId, const std::string& amount, const QDateTime& at) {
  // The template comes first and the lines below overwrite it, so a field they do not name stays
  // as payTemplate made it.
  Json record = payTemplate(orderId, guestPayContext(), at);
  record["kind"] = "codepay_hosted";
  record["method"] = "CREDIT";
  record["mode"] = "CREDIT";
  record["amount"] = amount;
  record["total"] = amount;
  record["gateway"] = "codepay";
  record["status"] = "PENDING";
  return record;
}

// A line counts as new unless its "submitted" is exactly true; a missing key, false or the text
// "true" all leave it new. An order with the lines {"submitted":true} and {} therefore has new
// lines, and one without details has none. submit needs a new line to go on, placeWebOrderAgain
// needs that there is none.
bool hasNewLines(const Json& order) {
  const Json& lines = order.value("data", Json::object()).value("details", Json::array());
  if (!lines.is_array()) return false;
  for (const Json& l : lines)
    if (l.is_object() && !(l.value("submitted", Json(false)) == Json(true))) return true;
  return false;
}

}  // namespace

OnlineOrderSession::OnlineOrderSession(std::shared_ptr<LocalBox> box, PublicStoreContext& context,
                                       GuestOrderBackend& backend, std::string storeId)
    : BaseOrderSession(std::move(box), std::move(storeId)), context_(context), backend_(backend) {
  // The menu is asked for at each lookup and not captured once, because the context can be without
  // one; the node then reads as null. The callback holds this session's address, so it must not be
  // called after the session is gone.
  menuNodes = [this](const std::string& section, const std::string& id) -> Json {
    MenuSession* menu = context_.menu();
    return menu ? menu->node(section, id) : Json(nullptr);
  };
}

// Restores the session in steps: the rows of both maps, the older shapes, the current order, the
// tokens and secrets, then the history. A missing or closed box fails the load before anything
// held in memory is cleared.
QCoro::Task<GuestOrderResult> OnlineOrderSession::load() {
  if (!box_ || !box_->isOpen())
    co_return GuestOrderResult::failure(GuestOrderOutcome::failed, "the guest box is not open");
  clearMaps();
  // An entry that does not decode is dropped: failing the load would lock the guest out
  // of ordering on every later visit.
  std::vector<BoxChange> older;
  // Both maps get the same treatment, each with its own target and its own notes on which rows
  // have changed.
  for (const auto& [key, target, notes] : {std::tuple{"dirty", &dirtyOrders_, &dirtyRows_},
                                           std::tuple{"synced", &syncedOrders_, &syncedRows_}}) {
    readRows(key, *target, [&](const std::string& row, std::string) {
      loge(kOnlineOrderSessionTag, QStringLiteral("Error loading %1 order entry: not an order").arg(key));
      older.push_back({row, std::nullopt});
    });
    // The older shape, the whole list as one value: read once and written again as rows.
    const std::optional<Json> list = box_->get(key);
    if (!list) continue;
    // Queued for removal before the value is looked at, so a value that is not a list goes as well
    // and is not met again on the next load.
    older.push_back({key, std::nullopt});
    if (!list->is_array()) continue;
    for (const Json& entry : *list) {
      QString error;
      std::optional<Json> order = decodeEntry(entry, error);
      if (!order) {
        loge(kOnlineOrderSessionTag, QStringLiteral("Error loading %1 order entry: %2").arg(key, error));
        continue;
      }
      const std::string id = textIn(*order, "uuid");
      // A row already read wins over an entry of the older list with the same uuid, and within the
      // list the first entry wins.
      if (target->contains(id)) continue;
      (*target)[id] = std::move(*order);
      // Notes the order as changed, so that it is written out as a row of its own.
      notes->stored(id);
    }
  }
  dirtyRows_.takeInto("dirty", dirtyOrders_, older);
  syncedRows_.takeInto("synced", syncedOrders_, older);
  // The dropped entries, the older lists and the orders taken from them go to the box in one
  // write, and a load that found nothing of the kind writes nothing.
  if (!older.empty()) (void)box_->writeSync(std::move(older));
  currentOrderId_ = readString("current_order_id");
  // An empty stored id counts as none. Only then is the older single "current_order" value looked
  // at, so it cannot push aside an order that is already current.
  if (!currentOrderId_ || currentOrderId_->empty()) {
    currentOrderId_.reset();
    if (std::optional<Json> legacy = readJsonMap("current_order"); legacy && !legacy->empty()) {
      // The key is the first of uuid, id and a new uuid that is not empty: {"id":"A7"} becomes the
      // order A7. It is written back as the order's uuid, since other methods read it from there.
      std::string id = textIn(*legacy, "uuid");
      if (id.empty()) id = textIn(*legacy, "id");
      if (id.empty()) id = newUuid();
      (*legacy)["uuid"] = id;
      dirtyOrders_[id] = *legacy;
      dirtyRows_.stored(id);
      currentOrderId_ = id;
      (void)box_->removeSync("current_order");
      (void)box_->putSync("current_order_id", id);
      saveDirtyCache();
    }
  }
  tableToken_ = readString("table_token");
  tableTokenTable_ = readString("table_token_table");
  counterToken_ = readString("counter_token");
  orderSecrets_ = readJsonMap("order_secrets").value_or(Json::object());
  history_.clear();
  for (const std::string& text : readStringList("order_history")) {
    // An entry that does not parse stays this empty object and is skipped by the check below, so a
    // damaged entry costs only itself.
    Json entry = Json::object();
    try {
      entry = Json::parse(text);
    } catch (const std::exception& e) {
      loge(kOnlineOrderSessionTag, QStringLiteral("Error loading order history entry: %1").arg(e.what()));
    }
    if (entry.is_object() && !entry.empty()) history_.push_back(std::move(entry));
  }
  notify();
  co_return GuestOrderResult::success(GuestOrderOutcome::loaded, {});
}

// Writes out the orders, the current id, the history, the tokens and the secrets. The methods that
// change any of these call it themselves, so a new one has to do so too. Amounts due are not among
// what is written.
void OnlineOrderSession::save() {
  // Without a box the session goes on in memory and nothing is kept.
  if (!box_) return;
  Json historyTexts = Json::array();
  for (const Json& h : history_) historyTexts.push_back(serializeOrder(h));
  // A guest holds an order or two and edits them in place: each save writes them all.
  for (auto it = dirtyOrders_.begin(); it != dirtyOrders_.end(); ++it) dirtyRows_.stored(it.key());
  for (auto it = syncedOrders_.begin(); it != syncedOrders_.end(); ++it) syncedRows_.stored(it.key());
  saveDirtyCache();
  saveSyncedCache();
  // The stored id is removed when no order is current; otherwise the next load would bring back an
  // order the guest has left.
  if (currentOrderId_ && !currentOrderId_->empty()) (void)box_->putSync("current_order_id", *currentOrderId_);
  else (void)box_->removeSync("current_order_id");
  (void)box_->putSync("order_history", historyTexts);
  // The token and its table are written together or not at all, since tableTokenFor needs both.
  // Nothing here removes them, so they outlast the order they were used for.
  if (tableToken_ && tableTokenTable_) {
    (void)box_->putSync("table_token", *tableToken_);
    (void)box_->putSync("table_token_table", *tableTokenTable_);
  }
  if (counterToken_) (void)box_->putSync("counter_token", *counterToken_);
  (void)box_->putSync("order_secrets", orderSecrets_);
}

// One table's token is held at a time: a token for table 8 replaces the one for table 7, and from
// then on tableTokenFor("7") is empty. An empty id or token changes nothing, so a visit without a
// token keeps the earlier one.
void OnlineOrderSession::setTableToken(const std::string& tableId, const std::string& token) {
  if (tableId.empty() || token.empty()) return;
  tableToken_ = token;
  tableTokenTable_ = tableId;
  save();
}

// The token is given out only for the table it came with, so it is not sent along with another
// table's order.
std::string OnlineOrderSession::tableTokenFor(const std::string& tableId) const {
  return !tableId.empty() && tableTokenTable_ == tableId && tableToken_ ? *tableToken_ : std::string();
}

void OnlineOrderSession::setCounterToken(const std::string& token) {
  if (token.empty()) return;
  counterToken_ = token;
  save();
}

// An order with a table gets that table's token or nothing; it does not fall back to the counter
// token. The counter token goes only with an order that has no table and whose source is
// "scanorder", so a web order with another source gets an empty text.
std::string OnlineOrderSession::linkTokenFor(const Json& order) const {
  const std::string table = textIn(order, "table_id");
  if (!table.empty()) return tableTokenFor(table);
  return textIn(order, "source") == "scanorder" && counterToken_ ? *counterToken_ : std::string();
}

std::string OnlineOrderSession::orderSecret(const std::string& uuid) const {
  auto it = orderSecrets_.find(uuid);
  return it != orderSecrets_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Empty until a submit reply has named an amount for this order. The amounts are held in memory
// only, so after a restart there is none until the order is sent again.
std::optional<std::string> OnlineOrderSession::backendAmountDue(const std::string& uuid) const {
  auto it = amountsDue_.find(uuid);
  if (it == amountsDue_.end()) return std::nullopt;
  return it->second;
}

// Looks for the known reasons inside the text of the last failed send; if several are in it, the
// first in this list is returned. Each new send clears the text, so the answer is about the latest
// one only.
std::optional<std::string> OnlineOrderSession::menuRefusal() const {
  for (const char* reason : {guest_order::kNotOnMenu, guest_order::kPriceChanged, guest_order::kOverLimit})
    if (lastSubmitError_.find(reason) != std::string::npos) return std::string(reason);
  return std::nullopt;
}

// Takes only what the reply names. Without an "order_secret" the one made by keepPlacingSecret
// stays, and an "amount_due" that is not a string leaves the earlier amount. It does not save, so
// the caller has to do that afterwards or a new secret is lost with the session.
void OnlineOrderSession::takeSubmitReply(const std::string& uuid, const Json& reply) {
  lastSubmitError_.clear();
  if (!reply.is_object()) return;
  const Json secret = reply.value("order_secret", Json());
  if (secret.is_string() && !secret.get<std::string>().empty()) orderSecrets_[uuid] = secret;
  const Json due = reply.value("amount_due", Json());
  if (due.is_string()) amountsDue_[uuid] = due.get<std::string>();
}

// Null when no id is set and also when getById finds no order under it, so callers must check the
// result even if an id is held.
const Json* OnlineOrderSession::currentOrder() const {
  if (!currentOrderId_ || currentOrderId_->empty()) return nullptr;
  return getById(*currentOrderId_);
}

Json OnlineOrderSession::setting(const std::string& key, Json fallback) const {
  return context_.getSetting(key, std::move(fallback));
}

const Json* OnlineOrderSession::getCurrentOrder(std::optional<std::string> tableId) {
  // Moving to another table lets go of the current id, so the guest does not go on in the other
  // table's order; the order itself stays in its map. With table 7 set, a call for 8 drops the id,
  // while a call without a table keeps whatever is current.
  if (tableId && !tableId->empty() && tableId != tableId_) {
    currentOrderId_.reset();
    tableId_ = tableId;
  }
  if (currentOrder()) return currentOrder();
  const std::optional<Json>& settings = context_.onlineSettings();
  const Json tmpl = settings && settings->is_object() ? settings->value("order_template", Json(nullptr)) : Json();
  // Without a template there is nothing to build a draft from and the caller gets null. A change
  // of table made above stays in force.
  if (!tmpl.is_object()) {
    logw(kOnlineOrderSessionTag,
         QStringLiteral("OnlineOrderSession: missing online_settings.order_template; cannot create order."));
    return nullptr;
  }
  const std::optional<std::string> table = tableId && !tableId->empty() ? tableId : std::nullopt;
  Json draft = guest_order::scanDraft(tmpl, {newUuid(), storeId_, table, now()});
  const std::string id = textIn(draft, "uuid");
  if (id.empty()) return nullptr;
  dirtyOrders_[id] = std::move(draft);
  dirtyRows_.stored(id);
  currentOrderId_ = id;
  tableId_ = table;
  save();
  notify();
  return currentOrder();
}

// Returns whatever order is current, a table's order included, and makes a web draft only when
// there is none. That draft has no table and is built with the store's "online_fees" and
// "online_cd" settings.
const Json* OnlineOrderSession::getCurrentOnlineOrder() {
  if (currentOrder()) return currentOrder();
  const std::optional<Json>& settings = context_.onlineSettings();
  const Json tmpl = settings && settings->is_object() ? settings->value("order_template", Json(nullptr)) : Json();
  if (!tmpl.is_object()) {
    logw(kOnlineOrderSessionTag,
         QStringLiteral("OnlineOrderSession: missing online_settings.order_template; cannot create online order."));
    return nullptr;
  }
  Json draft = guest_order::webDraft(tmpl, {newUuid(), storeId_, std::nullopt, now()}, setting("online_fees"),
                                     setting("online_cd"));
  const std::string id = textIn(draft, "uuid");
  dirtyOrders_[id] = std::move(draft);
  dirtyRows_.stored(id);
  currentOrderId_ = id;
  // With the table cleared, a later getCurrentOrder for any table sees a change and does not go on
  // in this web order.
  tableId_.reset();
  save();
  notify();
  return currentOrder();
}

// Tries the cheapest source first: the current order if it is for this table, then the backend's
// order for the table, then a new draft. A failed fetch looks the same as no order found, so a
// guest without a connection still gets a draft to work on.
QCoro::Task<const Json*> OnlineOrderSession::initializeOrderForTable(std::optional<std::string> tableId) {
  if (!tableId || tableId->empty()) co_return getCurrentOrder();
  if (tableId == tableId_ && currentOrder()) co_return currentOrder();
  std::optional<Json> found = co_await fetchExistingOrderForTable(*tableId);
  if (found) {
    const std::string id = textIn(*found, "uuid");
    if (!id.empty()) {
      // Filed among the dirty orders under the backend's uuid, replacing a dirty copy with the
      // same uuid. Sending it later therefore updates that order instead of placing a second one.
      dirtyOrders_[id] = std::move(*found);
      dirtyRows_.stored(id);
      currentOrderId_ = id;
      tableId_ = tableId;
      save();
      notify();
      co_return currentOrder();
    }
  }
  co_return getCurrentOrder(tableId);
}

// The moment three hours (10800 seconds) before now, as local time with its offset: 14:30 at five
// hours behind UTC gives 11:30:00.000-05:00.
QString OnlineOrderSession::tableCutoff(const QDateTime& now) {
  const QDateTime cutoff = now.addSecs(-10800);
  // Taken from the cutoff and not from now, because the two can have different offsets when the
  // clocks change in between.
  const int offset = cutoff.offsetFromUtc();
  // The sign is written apart from the digits. With an offset of -1800 seconds the hours come to
  // 0, which has no sign of its own, and the text must still read -00:30.
  const int minutes = std::abs(offset) / 60;
  return cutoff.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
         QStringLiteral("%1%2:%3")
             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// No order and a failed call both come back empty, but only the failure is logged. A null reply
// and a null "data" each mean that the table has no order.
QCoro::Task<std::optional<Json>> OnlineOrderSession::fetchExistingOrderForTable(std::string tableId) {
  if (tableId.empty()) co_return std::nullopt;
  auto reply = co_await backend_.orderForTable(QString::fromStdString(storeId_), QString::fromStdString(tableId),
                                               tableCutoff(clock()), QString::fromStdString(tableTokenFor(tableId)));
  QString error;
  if (!reply.ok()) {
    error = QString::fromStdString(reply.message());
  } else {
    const Json& result = reply.value();
    if (result.is_null()) co_return std::nullopt;
    if (!result.is_object()) {
      error = QStringLiteral("the reply is not an object");
    } else {
      const Json data = result.value("data", Json(nullptr));
      if (data.is_null()) co_return std::nullopt;
      if (!data.is_object()) {
        error = QStringLiteral("the order data is not an object");
      } else {
        Json order = data;
        // The reply has the uuid beside the data, while the session looks for it inside the order:
        // {"uuid":"A7","data":{...}} becomes the data with "uuid" set to A7.
        order["uuid"] = result.value("uuid", Json(nullptr));
        co_return order;
      }
    }
  }
  loge(kOnlineOrderSessionTag, QStringLiteral("Error fetching existing order for table: %1").arg(error));
  co_return std::nullopt;
}

// The two layers mean different things: the outer one is empty when the call failed, the inner one
// when the backend answered but named no status. The current id is read without a check, so
// callers must make sure that it is set.
QCoro::Task<std::optional<std::optional<std::string>>> OnlineOrderSession::currentStatus() {
  const Json* current = currentOrder();
  // An id without its order gives an empty table and so an empty table token; the order's secret
  // is looked up by id and is still sent.
  const std::string table = current ? textIn(*current, "table_id") : std::string();
  auto reply = co_await backend_.orderStatus(QString::fromStdString(*currentOrderId_),
                                             QString::fromStdString(tableTokenFor(table)),
                                             QString::fromStdString(orderSecret(*currentOrderId_)));
  if (!reply.ok()) {
    loge(kOnlineOrderSessionTag,
         QStringLiteral("Error checking order status: %1").arg(QString::fromStdString(reply.message())));
    co_return std::nullopt;
  }
  co_return reply.value();
}

QCoro::Task<bool> OnlineOrderSession::isCurrentOrderOpen() {
  if (!currentOrderId_ || currentOrderId_->empty()) co_return false;
  const std::optional<std::optional<std::string>> status = co_await currentStatus();
  // A failed call counts as open, so a lost connection does not close the order for the guest. An
  // answer without a status counts as closed.
  if (!status) co_return true;
  co_return *status && **status == "submitted";
}

// Accepts one status more than isCurrentOrderOpen: for "pending_payment" this is true and the
// other is false. A failed call counts as yes here too.
QCoro::Task<bool> OnlineOrderSession::currentOrderTakesPayment() {
  if (!currentOrderId_ || currentOrderId_->empty()) co_return false;
  const std::optional<std::optional<std::string>> status = co_await currentStatus();
  if (!status) co_return true;
  co_return *status && (**status == "submitted" || **status == "pending_payment");
}

void OnlineOrderSession::clearCurrentOrder() {
  if (currentOrderId_ && !currentOrderId_->empty()) {
    // An order holding an approved card payment is the record of the guest's money: it
    // moves to the history with that record instead of going away.
    const Json* held = currentOrder();
    // The id is copied because it is still needed after the order has been erased.
    const std::string id = *currentOrderId_;
    // submit puts a finished order in the history just before it calls this method, and without
    // the check a paid one would be listed twice.
    const bool inHistory = std::any_of(history_.begin(), history_.end(),
                                       [&id](const Json& h) { return textIn(h, "uuid") == id; });
    if (held && guest_order::hasApprovedPayment(*held) && !inHistory) history_.insert(history_.begin(), *held);
    // The order can be in either map, so it is taken out of both. The row notes are told as well,
    // so that the save below also drops its stored row.
    dirtyOrders_.erase(*currentOrderId_);
    syncedOrders_.erase(*currentOrderId_);
    dirtyRows_.removed(id);
    syncedRows_.removed(id);
  }
  currentOrderId_.reset();
  save();
  notify();
}

int OnlineOrderSession::submittedItemCount() const {
  const Json* order = currentOrder();
  return order ? guest_order::submittedLineCount(*order) : 0;
}

// ---- edits

bool OnlineOrderSession::hasCurrent() const { return currentOrderId_ && !currentOrderId_->empty(); }

// Callers check hasCurrent() first. The edits capture by reference: a lambda that owns
// copies, made in a co_await, is destroyed twice by this compiler.

QCoro::Task<> OnlineOrderSession::editCurrent(EditFn fn) {
  co_await editOrder(*currentOrderId_, std::move(fn), -1);
  save();
}

QCoro::Task<std::string> OnlineOrderSession::insertDetailIntoCurrentOrderFromMenu(std::string catId,
                                                                                  std::string itemId,
                                                                                  std::int64_t qty,
                                                                                  std::string serviceType,
                                                                                  Json* event) {
  // getCurrentOrder makes a draft when there is no order yet, so the first item added starts one.
  // If no draft can be made, the empty line id tells the caller that nothing was added.
  const Json* order = getCurrentOrder();
  const std::string id = order ? textIn(*order, "uuid") : std::string();
  if (id.empty()) co_return std::string();
  co_return co_await insertDetailFromMenu(std::move(catId), std::move(itemId), id, std::move(serviceType), qty, -1,
                                          event);
}

// The unnamed int is ignored and -1 goes to the base class in its place; the line edits below do
// the same. What these methods add to the base class is the save after the change.
QCoro::Task<std::string> OnlineOrderSession::insertDetailFromMenu(std::string catId, std::string itemId,
                                                                  std::string orderId, std::string serviceType,
                                                                  std::int64_t qty, int, Json* event) {
  if (!context_.menu()) co_return std::string();
  std::string line = co_await BaseOrderSession::insertDetailFromMenu(std::move(catId), std::move(itemId),
                                                                     std::move(orderId), std::move(serviceType),
                                                                     event, -1, qty);
  save();
  co_return line;
}

QCoro::Task<bool> OnlineOrderSession::changeDetailQty(std::string orderId, int, std::string lineId,
                                                      std::int64_t change) {
  const bool changed = co_await BaseOrderSession::changeDetailQty(std::move(orderId), -1, std::move(lineId), change);
  save();
  co_return changed;
}

QCoro::Task<> OnlineOrderSession::setDetailSubPrice(std::string lineId, int, std::string orderId, Json subPrice) {
  co_await BaseOrderSession::setDetailSubPrice(std::move(lineId), -1, std::move(orderId), std::move(subPrice));
  save();
}

QCoro::Task<ModResult> OnlineOrderSession::setDetailMods(std::string lineId, int, std::vector<std::string> groupItemIds,
                                                         std::int64_t groupMax, std::string modId, Json modNode,
                                                         std::string orderId, bool) {
  const ModResult result =
      co_await BaseOrderSession::setDetailMods(std::move(lineId), -1, std::move(groupItemIds), groupMax,
                                               std::move(modId), std::move(modNode), std::move(orderId), false, false);
  save();
  co_return result;
}

QCoro::Task<bool> OnlineOrderSession::changeModifierQty(std::string orderId, int, std::string lineId,
                                                        std::string modId, std::int64_t change,
                                                        std::int64_t modGroupMax,
                                                        std::vector<std::string> modGroupItemIds) {
  // The base class takes the group's item ids before the group's maximum, the other way round from
  // this method.
  const bool changed =
      co_await BaseOrderSession::changeModifierQty(std::move(orderId), -1, std::move(lineId), std::move(modId), change,
                                                   std::move(modGroupItemIds), modGroupMax);
  save();
  co_return changed;
}

QCoro::Task<> OnlineOrderSession::ensureOnlineFee() {
  if (!hasCurrent()) co_return;
  const Json fees = setting("online_fees");
  const Json cd = setting("online_cd");
  const bool cdActive = cd.is_object() && cd.value("active", Json(false)) == Json(true);
  // With no fees that apply and no active "online_cd" the order is left alone, so it is not edited
  // or saved for nothing.
  if (!guest_order::onlineFeesApply(fees) && !cdActive) co_return;
  // The lambda refers to the locals of this coroutine, which live until the awaited edit is done.
  co_await editCurrent([&](Json& order) { guest_order::mergeOnlineFees(order, fees, cd); });
}

QCoro::Task<> OnlineOrderSession::setOnlineOrderKind(std::string kind) {
  if (!hasCurrent()) co_return;
  // The fees are worked out from the settings before the edit starts, so the edit itself only
  // applies finished values. "0.00" stands in where the store has set no fee.
  const std::string fee = guest_order::deliveryFeeText(setting("delivery_fees"), setting("online_delivery_fee", "0.00"));
  const Json onlineFee = setting("online_fee", "0.00");
  co_await editCurrent([&](Json& order) { guest_order::applyOrderKind(order, kind, fee, onlineFee); });
}

QCoro::Task<> OnlineOrderSession::setDeliveryFeeByDistance(double distance) {
  if (!hasCurrent()) co_return;
  const std::string value = guest_order::deliveryFeeByDistance(
      distance, setting("delivery_fees"), setting("by_distance", Json::array()), setting("online_delivery_fee", "0.00"));
  co_await editCurrent([&](Json& order) { guest_order::mergeFeeRow(order, "delivery", "Delivery Fee", value); });
}

QCoro::Task<> OnlineOrderSession::setOnlineOrderTip(std::string amount) {
  if (!hasCurrent()) co_return;
  co_await editCurrent([&](Json& order) { guest_order::applyTip(order, amount); });
}

// Changes the held order directly instead of through an awaited edit, so it has to do the rest
// itself: stamp the order, save and notify.
void OnlineOrderSession::setCustomerInfo(std::optional<std::string> name, std::optional<std::string> custMsg) {
  if (!currentOrderId_ || currentOrderId_->empty()) return;
  // The dirty copy is preferred, and the synced one is used only if there is no dirty one. An id
  // without an order changes nothing.
  Json* order = dirtyOrders_.contains(*currentOrderId_)    ? &dirtyOrders_[*currentOrderId_]
                : syncedOrders_.contains(*currentOrderId_) ? &syncedOrders_[*currentOrderId_]
                                                           : nullptr;
  if (!order) return;
  Json& customer = (*order)["data"]["customer"];
  // Indexing creates a missing customer as null, which is turned into an object before fields are
  // set on it.
  if (!customer.is_object()) customer = Json::object();
  // A name that is not given leaves the field as it is, while an empty one overwrites it; the
  // message works the same way.
  if (name) customer["name"] = *name;
  if (custMsg) customer["cust_msg"] = *custMsg;
  updateOrderTimestamp(*order);
  save();
  notify();
}

QCoro::Task<> OnlineOrderSession::setDeliveryAddress(Json addr1, Json addr2, Json city, Json state, Json zip) {
  if (!hasCurrent()) co_return;
  co_await editCurrent([&](Json& order) {
    Json& customer = order["data"]["customer"];
    if (!customer.is_object()) customer = Json::object();
    // All five fields are written each time, so a null argument replaces an earlier value, such as
    // the second address line of the address before.
    customer["addr1"] = addr1;
    customer["addr2"] = addr2;
    customer["city"] = city;
    customer["state"] = state;
    customer["zip"] = zip;
  });
}

QCoro::Task<> OnlineOrderSession::setServiceTime(std::optional<QDateTime> time, bool isAsap) {
  if (!hasCurrent()) co_return;
  // Without a time the session's clock is used, so the order gets a time text in either case.
  const std::string text = localTimeText(time ? *time : clock());
  co_await editCurrent([&](Json& order) { guest_order::applyServiceTime(order, text, isAsap); });
}

// ---- submission

Json OnlineOrderSession::submitParams(const Json& order) const {
  // The whole order goes along as "p_data", and the other parameters repeat some of its fields. A
  // field the order lacks is sent as null, and a missing link token as an empty text; only the
  // order's secret is left out when there is none.
  const Json customer = order.value("data", Json::object()).value("customer", Json::object());
  auto field = [](const Json& map, const char* key) {
    return map.is_object() ? map.value(key, Json(nullptr)) : Json(nullptr);
  };
  Json params{{"p_uuid", field(order, "uuid")},           {"p_store_id", field(order, "store_id")},
              {"p_table_id", field(order, "table_id")},   {"p_status", field(order, "status")},
              {"p_data", order},                          {"p_customer_phone", field(customer, "phone")},
              {"p_customer_name", field(customer, "name")}, {"p_submitted_at", field(order, "submitted_at")},
              {"p_table_token", linkTokenFor(order)}};
  if (const std::string secret = orderSecret(textIn(order, "uuid")); !secret.empty()) params["p_order_secret"] = secret;
  return params;
}

// Gives the order its secret before it is first sent. An existing one is kept, so that sending the
// same order again carries the same secret.
void OnlineOrderSession::keepPlacingSecret(const std::string& uuid) {
  if (uuid.empty() || !orderSecret(uuid).empty()) return;
  // Each uuid in this form is 32 hex digits without dashes, so the secret is 64 characters long.
  orderSecrets_[uuid] = QUuid::createUuid().toString(QUuid::Id128).toStdString() +
                        QUuid::createUuid().toString(QUuid::Id128).toStdString();
  // Saved before the call goes out: if the reply is lost or the page closes, the guest still holds
  // the secret the order was sent with.
  save();
}

// Sends the current order's new lines. The lines are marked and the secret is made before the
// call, because the order is sent as it stands in the map. On success the reply is taken over; on
// failure the marks are undone, the error text is kept for menuRefusal and the result is false.
// The result is also false when there is no order or nothing new.
QCoro::Task<bool> OnlineOrderSession::submit(bool web, bool withCreditPayment) {
  lastSubmitError_.clear();
  const Json* held = currentOrder();
  if (!held) co_return false;
  // A copy, because the current order can change while the calls below are awaited, and the rest
  // must still act on the order that was sent.
  const std::string id = *currentOrderId_;
  const bool hasTable = !textIn(*held, "table_id").empty();
  if (!hasNewLines(*held)) {
    logw(kOnlineOrderSessionTag, QStringLiteral("No new items to submit"));
    co_return false;
  }

  guest_order::SubmissionInput in;
  in.kind = web ? guest_order::SubmissionKind::web : guest_order::SubmissionKind::table;
  in.withCreditPayment = withCreditPayment;
  const QDateTime at = clock();
  in.now = now();
  in.ymd = context_.currentYmd(at).toStdString();
  if (web) in.storeInfo = context_.store();
  Json createdPayment;
  // Lets markSubmission ask for a payment record with the amount it works out. The copy in
  // createdPayment is there for the log below.
  in.pendingPayment = [&](const std::string& amount) {
    Json record = pendingCheckoutRecord(id, amount, at);
    createdPayment = record;
    return record;
  };
  std::optional<guest_order::SubmissionMarks> marks;
  co_await editOrder(id, [&](Json& order) { marks = guest_order::markSubmission(order, in); }, -1);
  // markSubmission can still find nothing to mark; then nothing has to be undone and nothing is
  // sent.
  if (!marks) {
    logw(kOnlineOrderSessionTag, QStringLiteral("No new items to submit"));
    co_return false;
  }
  if (!web && !createdPayment.is_null())
    logd(kOnlineOrderSessionTag, QStringLiteral("Created pending payment"),
         QStringLiteral("payment_id=%1, amount=%2")
             .arg(QString::fromStdString(createdPayment.value("id", std::string())),
                  QString::fromStdString(createdPayment.value("amount", std::string()))));

  keepPlacingSecret(id);
  // Looked up again, because the pointer taken at the start is from before the edit.
  const Json* sent = getById(id);
  if (!sent) co_return false;
  auto reply = co_await backend_.submit(submitParams(*sent));
  if (!reply.ok()) {
    lastSubmitError_ = reply.message();
    loge(kOnlineOrderSessionTag,
         QString::fromLatin1(web ? "Error submitting online order: %1" : "Error submitting order: %1")
             .arg(QString::fromStdString(reply.message())));
    // Taken back on the order as it is now, so edits made during the call stay.
    if (getById(id)) {
      const guest_order::SubmissionMarks undo = *marks;
      co_await editOrder(id, [&](Json& order) { guest_order::undoSubmission(order, undo); }, -1);
    }
    co_return false;
  }
  takeSubmitReply(id, reply.value());
  // The three endings differ in what stays current. A web order stays, so that placeWebOrderAgain
  // can send it again, and a table's order stays, so that more lines can be added. An order
  // without a table moves to the history and is cleared.
  if (web) {
    save();
  } else if (hasTable) {
    save();
    notify();
  } else {
    // The order as it is after marking goes to the front, so the history runs from newest to
    // oldest. It has to be copied before clearCurrentOrder erases it.
    if (const Json* done = getById(id)) history_.insert(history_.begin(), *done);
    save();
    clearCurrentOrder();
  }
  co_return true;
}

QCoro::Task<bool> OnlineOrderSession::placeWebOrderAgain(bool withCreditPayment) {
  const Json* held = currentOrder();
  // Only for an order whose lines have all been submitted: one with new lines belongs to submit,
  // and one without any line has nothing to place.
  if (!held || hasNewLines(*held) || submittedItemCount() == 0) co_return false;
  const std::string id = *currentOrderId_;
  if (withCreditPayment && guest_order::hasPendingCodePay(*held)) co_return true;  // its checkout opens again
  const QDateTime at = clock();
  co_await editOrder(
      id,
      [&](Json& order) {
        if (withCreditPayment) {
          const double amount = guest_order::cardAmount(order);
          // An amount of zero or less adds no payment record.
          if (amount > 0) {
            Json& pays = order["data"]["pay"];
            if (!pays.is_array()) pays = Json::array();
            pays.push_back(pendingCheckoutRecord(id, moneyText(amount), at));
          }
        }
        // The status follows this call's choice and not the earlier one: an order first placed for
        // card payment becomes "submitted" when it is placed again without it.
        order["status"] = withCreditPayment ? "pending_payment" : "submitted";
      },
      -1);
  co_return co_await persistOrderUpdate(id);
}

QCoro::Task<bool> OnlineOrderSession::submitOrder(bool withCreditPayment) {
  co_return co_await submit(false, withCreditPayment);
}

QCoro::Task<bool> OnlineOrderSession::submitOnlineOrder(bool withCreditPayment) {
  co_return co_await submit(true, withCreditPayment);
}

// Sends an order as it stands, the current one if no id is given. It marks no lines, so there is
// nothing to take back when the call fails; the error text stays in lastSubmitError_.
QCoro::Task<bool> OnlineOrderSession::persistOrderUpdate(std::optional<std::string> orderId) {
  const Json* order = orderId ? getById(*orderId) : currentOrder();
  if (!order) co_return false;
  lastSubmitError_.clear();
  const std::string id = textIn(*order, "uuid");
  keepPlacingSecret(id);
  // Looked up again after keepPlacingSecret, which may have saved, so that the pointer used below
  // is a fresh one.
  order = getById(id);
  if (!order) co_return false;
  auto reply = co_await backend_.submit(submitParams(*order));
  if (!reply.ok()) {
    lastSubmitError_ = reply.message();
    loge(kOnlineOrderSessionTag,
         QStringLiteral("Error persisting order update: %1").arg(QString::fromStdString(reply.message())));
    co_return false;
  }
  takeSubmitReply(id, reply.value());
  save();
  co_return true;
}

}  // namespace kestrio
