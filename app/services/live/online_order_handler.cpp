/*
 * Takes an incoming order into the station's store and, on the auto station, carries it on to the
 * kitchen and the receipt. handleIncoming runs one delivery per order at a time and passes it to
 * handleLocked, which merges it with the stored copy, names the table, applies holds, reprices and
 * stores it before numbering and sending it. The `processed` mark is set last, so a delivery that
 * fails on the way can be repeated. A repeat of a processed order is merely merged and stored,
 * unless it brings new lines or releases a payment hold. Notices run beside this flow on copies of
 * the order.
 */
#include "app/services/live/online_order_handler.h"
#include "app/utils/json_text.h"

#include <QPointer>
#include <algorithm>
#include <map>
#include <set>

#include "app/domain/orders/order_pricing.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/services/live/auto_station.h"
#include "app/services/notices/order_state_notification_service.h"
#include "app/state/orders/async_mutex.h"
#include "app/state/orders/order_session.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("OnlineOrderHandler");
// Used both to write `hold_till` and to read a service time that is not ISO text. It carries no
// zone and no milliseconds.
const char* kStamp = "yyyy-MM-dd HH:mm:ss";



// An integer, a truncated real number or trimmed numeric text; the fallback otherwise.
int lenientInt(const Json& v, int fallback) {
  if (v.is_number()) return static_cast<int>(v.get<double>());
  if (v.is_string()) {
    // Text is read as a real number and cut towards zero: " 12.9 " gives 12, while empty text or
    // "12 min" gives the fallback.
    bool ok = false;
    const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
    if (ok) return static_cast<int>(d);
  }
  return fallback;
}

// Puts a hold on the lines still owed to the kitchen, those that are PENDING or have no status,
// and tells whether there were any. Lines already PLACED or on HOLD keep their state, so a payment
// hold is not turned into a timed one and an earlier `hold_till` is not overwritten.
bool holdLines(Json& order, const QString& until) {
  bool changed = false;
  if (!order.is_object() || !order["data"].is_object() || !order["data"]["details"].is_array()) return false;
  for (Json& line : order["data"]["details"]) {
    if (!line.is_object()) continue;
    const QString status = jsonText(jsonField(line, "status")).toUpper();
    if (status != "PENDING" && !status.isEmpty()) continue;
    line["status"] = "HOLD";
    line["hold_till"] = until.toStdString();
    changed = true;
  }
  return changed;
}

// Both fields are needed: a line held until a time is also on HOLD, but has no `hold_for` of
// "payment" and must not wait for a checkout.
bool heldForPayment(const Json& line) {
  return line.is_object() && jsonText(jsonField(line, "status")).toUpper() == "HOLD" &&
         jsonText(jsonField(line, "hold_for")) == "payment";
}

// Whether the order holds lines that wait for its hosted checkout.
bool waitsForPayment(const Json& order) {
  const Json& lines = jsonField(jsonField(order, "data"), "details");
  if (!lines.is_array()) return false;
  return std::any_of(lines.begin(), lines.end(), heldForPayment);
}

bool holdsState(const Json& order, const QString& state) {
  const Json& marks = jsonField(order, "notified_states");
  if (!marks.is_array()) return false;
  for (const Json& s : marks)
    if (jsonText(s) == state) return true;
  return false;
}

// Sends a notice on a map of its own; a notice that did not go out takes its mark off
// the stored order too.
QCoro::Task<> noticeOf(QPointer<OrderSession> orders, std::string id, std::shared_ptr<Json> map, Json templates,
                       QString state, NoticeStore store) {
  // The mark is compared around the call, before the send is awaited, because send puts it on the
  // map before it first suspends. If the state was marked earlier, that mark belongs to another
  // notice and must stay even when this send fails.
  const bool before = holdsState(*map, state);
  auto task = OrderStateNotificationService::send(std::move(templates), *map, state, store);
  const bool marked = !before && holdsState(*map, state);
  const bool sent = co_await std::move(task);
  // The session may have been destroyed while the send was pending; the QPointer is then null and
  // there is no stored order to unmark.
  if (sent || !marked || !orders) co_return;
  co_await orders->editOrder(id, [state](Json& o) { OrderStateNotificationService::unmark(o, state); }, -1);
}

}  // namespace

OnlineOrderHandler::OnlineOrderHandler(Deps deps) : deps_(std::move(deps)) {}
OnlineOrderHandler::~OnlineOrderHandler() = default;

QDateTime OnlineOrderHandler::now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }

std::optional<QString> OnlineOrderHandler::station() const {
  return deps_.currentStation ? deps_.currentStation() : deps_.station;
}

// Gives an empty object when there is no usable document, so callers can look up a setting without
// checking first. The result is a copy, as `doc` ends with this call.
Json OnlineOrderHandler::adminData() const {
  const Json doc = deps_.scanAndOrder ? deps_.scanAndOrder() : Json();
  const Json& data = jsonField(doc, "data");
  return data.is_object() ? data : Json::object();
}

// Whether the incoming copy holds a line (by uuid) the station's copy does not.
bool OnlineOrderHandler::bringsNewLines(const Json& local, const Json& incoming) {
  std::set<std::string> known;
  const Json& localLines = jsonField(jsonField(local, "data"), "details");
  if (localLines.is_array())
    for (const Json& line : localLines) known.insert(jsonText(jsonField(line, "uuid")).toStdString());
  const Json& lines = jsonField(jsonField(incoming, "data"), "details");
  if (!lines.is_array()) return false;
  for (const Json& line : lines) {
    const std::string uuid = jsonText(jsonField(line, "uuid")).toStdString();
    // A line without a uuid does not count as new. _mergeWithLocal drops such a line when the
    // station has lines of its own, so counting it would have every repeat taken in again.
    if (!uuid.empty() && !known.count(uuid)) return true;
  }
  return false;
}

// Collects the uuids of incoming lines that are not held for payment and looks for a local line
// that still is. With l1 held locally, an incoming l1 that is PENDING gives true; an l1 still
// held, or missing from the incoming copy, gives false.
bool OnlineOrderHandler::releasesPaymentHolds(const Json& local, const Json& incoming) {
  std::set<std::string> released;
  const Json& lines = jsonField(jsonField(incoming, "data"), "details");
  if (lines.is_array())
    for (const Json& line : lines)
      if (line.is_object() && !heldForPayment(line)) released.insert(jsonText(jsonField(line, "uuid")).toStdString());
  const Json& localLines = jsonField(jsonField(local, "data"), "details");
  if (!localLines.is_array()) return false;
  return std::any_of(localLines.begin(), localLines.end(), [&](const Json& line) {
    return heldForPayment(line) && released.count(jsonText(jsonField(line, "uuid")).toStdString());
  });
}

bool OnlineOrderHandler::_isAutoStation() const {
  const Json doc = deps_.scanAndOrder ? deps_.scanAndOrder() : Json();
  return isScanOrderAutoStation(doc.is_null() ? nullptr : &doc, station());
}

// The station's lines win and keep their order; incoming lines with an unknown uuid are added
// behind them. With a local l1 PLACED and an incoming l1 and l2 both PENDING, the result is l1
// PLACED and l2 PENDING, so l1 is not sent to the kitchen twice.
Json OnlineOrderHandler::_mergeWithLocal(const std::string& orderId, const Json& incoming) const {
  const std::optional<Json> local = deps_.orders.snapshot(orderId);
  if (!local) return incoming;
  const Json& localLines = jsonField(jsonField(*local, "data"), "details");
  Json merged = Json::array();
  std::set<std::string> known;
  const Json& incomingLines = jsonField(jsonField(incoming, "data"), "details");
  // A line the backend held for the hosted checkout is released by the backend once paid.
  std::map<std::string, const Json*> incomingById;
  // The map points into `incoming`, which stays unchanged for the whole call, so the pointers
  // remain valid.
  if (incomingLines.is_array())
    for (const Json& line : incomingLines)
      if (line.is_object()) incomingById[jsonText(jsonField(line, "uuid")).toStdString()] = &line;
  if (localLines.is_array())
    for (const Json& line : localLines)
      if (line.is_object()) {
        const std::string uuid = jsonText(jsonField(line, "uuid")).toStdString();
        merged.push_back(line);
        known.insert(uuid);
        const auto there = incomingById.find(uuid);
        // The one case where an incoming line changes a local one. It takes over the status alone
        // and loses `hold_for`, so waitsForPayment no longer counts it; the line's other fields
        // stay local.
        if (heldForPayment(line) && there != incomingById.end() && !heldForPayment(*there->second)) {
          Json& kept = merged.back();
          kept["status"] = jsonField(*there->second, "status");
          kept.erase("hold_for");
        }
      }
  // With no local lines to protect, the incoming order is taken whole, and the local marks copied
  // below are not carried over either.
  if (merged.empty()) return incoming;
  if (incomingLines.is_array())
    for (const Json& line : incomingLines) {
      const std::string uuid = jsonText(jsonField(line, "uuid")).toStdString();
      if (!uuid.empty() && !known.count(uuid)) merged.push_back(line);
    }
  Json result = incoming;
  // These fields record what the station has already done or worked out, and a delivery may lack
  // them. One that is null or absent locally leaves the incoming value in place.
  for (const char* key : {"kitchened", "kitchen_time", "facts", "notified_states"})
    if (!jsonField(*local, key).is_null()) result[key] = (*local)[key];
  Json data = jsonField(incoming, "data").is_object() ? incoming["data"] : Json::object();
  data["details"] = std::move(merged);
  result["data"] = std::move(data);
  return result;
}

// Writes the table's name into the order, or its id when the name is unknown or the lookup throws:
// t1 may become "Patio 1", while an unknown t9 stays "t9". An order without a table is left as it
// is.
void OnlineOrderHandler::_enrichTableName(Json& order) const {
  const std::string tableId = jsonText(jsonField(order, "table_id")).toStdString();
  if (tableId.empty()) return;
  std::string name;
  try {
    if (deps_.tableName) name = deps_.tableName(tableId).value_or(std::string());
    logd(kTag, QStringLiteral("OnlineOrderHandler: enrichTableName tableId=%1 resolved=%2 houseSession=%3")
                   .arg(QString::fromStdString(tableId), QString::fromStdString(name),
                        deps_.tableName ? QStringLiteral("true") : QStringLiteral("false")));
  } catch (const std::exception& e) {
    logw(kTag, QStringLiteral("OnlineOrderHandler: enrichTableName error: %1").arg(QString::fromUtf8(e.what())));
  }
  if (!order["data"].is_object()) order["data"] = Json::object();
  if (!order["data"]["order"].is_object()) order["data"]["order"] = Json::object();
  order["data"]["order"]["table"] = name.empty() ? tableId : name;
  // The stored order names its table for every list that shows it (the handheld's too).
  order["data"]["table_name"] = name.empty() ? tableId : name;
}

// Holds the lines until the service time less the preparation time, 30 minutes unless set. For
// service at 14:00 the release is 13:30: an order arriving at 12:00 is held, one arriving at 13:30
// or later is not.
bool OnlineOrderHandler::_applyScheduledHold(Json& order) const {
  if (jsonText(jsonField(order, "service_kind")) != "SCHEDULED") return false;
  const Json& at = jsonField(order, "service_time");
  QDateTime service;
  // An integer is read as milliseconds since the epoch, anything else as text, first ISO and then
  // kStamp.
  if (at.is_number_integer()) {
    service = QDateTime::fromMSecsSinceEpoch(at.get<qint64>());
  } else {
    const QString text = jsonText(at);
    service = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!service.isValid()) service = QDateTime::fromString(text, QString::fromLatin1(kStamp));
  }
  // An order whose service time can't be read gets no hold, so it goes on to the kitchen at once
  // instead of waiting for a time that is unknown.
  if (!service.isValid()) return false;
  const QDateTime release = service.addSecs(-60LL * lenientInt(jsonField(adminData(), "prep_time"), 30));
  if (release <= now()) return false;
  const QString until = release.toString(QString::fromLatin1(kStamp));
  const bool held = holdLines(order, until);
  if (held)
    logd(kTag, QStringLiteral("OnlineOrderHandler: scheduled order %1 — held items until %2")
                   .arg(jsonText(jsonField(order, "uuid")), until));
  return held;
}

// A missing setting or one below a whole minute means no hold. With 5 minutes, an order taken in
// at 12:00:00 is held until 12:05:00.
bool OnlineOrderHandler::_applyScanOrderHold(Json& order) const {
  const int minutes = lenientInt(jsonField(adminData(), "scan_order_hold_time"), 0);
  if (minutes < 1) return false;
  const QString until = now().addSecs(60LL * minutes).toString(QString::fromLatin1(kStamp));
  const bool held = holdLines(order, until);
  if (held)
    logd(kTag, QStringLiteral("OnlineOrderHandler: scan order %1 — held items for %2 min until %3")
                   .arg(jsonText(jsonField(order, "uuid")))
                   .arg(minutes)
                   .arg(until));
  return held;
}

void OnlineOrderHandler::_applyScanOrderAlert(Json& order) const {
  // The setting must be the JSON value true; the text "true" or the number 1 does not count.
  if (jsonField(adminData(), "scan_order_alert") != true) return;
  order["attention"] = true;
  logd(kTag, QStringLiteral("OnlineOrderHandler: marked attention=true for scan order"));
}

QCoro::Task<bool> OnlineOrderHandler::handleIncoming(std::string orderId, Json order,
                                                     std::optional<bool> isAutoStation) {
  std::shared_ptr<AsyncMutex>& slot = inHand_[orderId];
  if (!slot) slot = std::make_shared<AsyncMutex>();
  // Keeps a share of its own, since `slot` refers into the map and the entry may be erased while
  // this coroutine is suspended.
  std::shared_ptr<AsyncMutex> mutex = slot;
  // The failure leaves the lock's scope before it reaches the caller.
  std::exception_ptr failure;
  bool done = false;
  {
    auto guard = co_await mutex->lock();
    try {
      done = co_await handleLocked(orderId, std::move(order), isAutoStation);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // A count of 2 means the map and this call are the last holders. With two deliveries the first
  // sees 3 and leaves the entry, and the second sees 2 and erases it. Erasing earlier would give a
  // third delivery a new mutex and let it run beside the second.
  if (mutex.use_count() == 2 && !mutex->locked()) inHand_.erase(orderId);
  if (failure) std::rethrow_exception(failure);
  co_return done;
}

QCoro::Task<bool> OnlineOrderHandler::handleLocked(std::string orderId, Json incoming, std::optional<bool> isAutoStation) {
  bool autoStation = isAutoStation.value_or(_isAutoStation());
  // A delivery that waited for an earlier one finds the order already taken in; a guest's
  // later round brings lines the taken-in copy lacks, and is taken in again.
  if (const std::optional<Json> local = deps_.orders.snapshot(orderId);
      local && jsonField(*local, "processed") == true && !bringsNewLines(*local, incoming) &&
      !releasesPaymentHolds(*local, incoming))
    autoStation = false;
  // The merge comes before the holds so that they see the station's own line states; otherwise a
  // line already PLACED would look PENDING and be held again.
  Json order = _mergeWithLocal(orderId, incoming);
  _enrichTableName(order);
  // Lines that wait for the hosted checkout reach the kitchen only once it is paid.
  bool held = waitsForPayment(order);
  // The call stands left of `||` so that it runs even when a payment hold has already set `held`;
  // the other way round, the order's remaining lines would get no release time.
  if (autoStation) held = _applyScheduledHold(order) || held;
  if (autoStation && jsonText(jsonField(order, "source")) == "scanorder") {
    // Lines that the scheduled hold has just taken are no longer PENDING, so they keep their
    // scheduled release, and `|| held` keeps the earlier result.
    held = _applyScanOrderHold(order) || held;
    _applyScanOrderAlert(order);
  }
  // Runs after the merge, so the prices cover the local and the incoming lines together.
  calcPrices(order);
  std::optional<Json> templates = autoStation && deps_.messagingTemplates ? deps_.messagingTemplates() : std::nullopt;
  if (templates) {
    auto map = std::make_shared<Json>(order);
    // The notice is started but not awaited, so a slow send does not delay the kitchen. It works
    // on its own copy; the mark it has set by now is copied back so that the order is stored with
    // it.
    noticeOf(&deps_.orders, orderId, map, *templates, QStringLiteral("CONFIRMED"), deps_.notices);
    if (map->contains("notified_states")) order["notified_states"] = (*map)["notified_states"];
  }
  // `processed` is set once the order is numbered and sent, so an order whose numbering
  // or send failed is taken up again by the next delivery or start.
  co_await deps_.orders.addToSynced(orderId, order);
  if (!autoStation) co_return true;
  co_await deps_.orders.ensureDailySeq(orderId);
  // A held order skips this send but is still numbered, given its receipt and marked processed. A
  // single held line is enough to skip it.
  if (!held) {
    // Not taken in until the kitchen has it: the caller hands the order over again.
    const bool sent = co_await _maybeAutoKitchen(orderId, order);
    if (!sent) co_return false;
  }
  co_await _maybeAutoReceipt(orderId, order);
  // The mark is stored before the push is started, so the pushed order carries it.
  co_await deps_.orders.editOrder(orderId, [](Json& o) { o["processed"] = true; }, -1);
  deps_.orders.forceUpsertOrderRemote(orderId);
  co_return true;
}

QCoro::Task<bool> OnlineOrderHandler::_maybeAutoKitchen(std::string orderId, Json order) {
  // True here means that nothing is owed: no line needs printing or, below, the station has no
  // kitchen. The caller then goes on to mark the order processed.
  if (!deps_.orders.needsKitchenPrint(orderId)) co_return true;
  if (!deps_.kitchen) co_return true;
  const QString id = QString::fromStdString(orderId);
  logd(kTag, QStringLiteral("OnlineOrderHandler: auto-sending %1 to kitchen (station: %2)")
                 .arg(id, station().value_or(QString())));
  try {
    KitchenSendOptions options;
    // The push is left to handleLocked, which does it once `processed` is set. The kitchen is
    // awaited because the result decides whether the order counts as taken in.
    options.forceUpsert = false;
    options.awaitKitchen = true;
    const bool sent = co_await AutoKitchenService::sendToKitchen(order, orderId, deps_.orders, *deps_.kitchen, options);
    if (!sent) {
      logw(kTag, QStringLiteral("OnlineOrderHandler: sendToKitchen returned false for %1").arg(id));
      co_return false;
    }
    logi(kTag, QStringLiteral("OnlineOrderHandler: sent %1 to kitchen").arg(id));
    notifyStored(orderId, QStringLiteral("PREPARING"));
    co_return true;
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("OnlineOrderHandler: error sending %1 to kitchen: %2").arg(id, QString::fromUtf8(e.what())));
  }
  // An exception ends like a refused send: it is logged and the order stays unprocessed for the
  // next delivery.
  co_return false;
}

QCoro::Task<> OnlineOrderHandler::notifyStored(std::string orderId, QString state) {
  std::optional<Json> templates = deps_.messagingTemplates ? deps_.messagingTemplates() : std::nullopt;
  std::optional<Json> stored = deps_.orders.snapshot(orderId);
  if (!templates || !stored) co_return;
  auto map = std::make_shared<Json>(std::move(*stored));
  const bool before = holdsState(*map, state);
  // The task has run to its first suspension when this returns, so a mark set by the notice can
  // already be seen on `map`.
  auto task = noticeOf(&deps_.orders, orderId, map, std::move(*templates), state, deps_.notices);
  // The mark goes onto the stored order too, so a later notice of the state stops.
  if (!before && holdsState(*map, state)) {
    const std::string s = state.toStdString();
    co_await deps_.orders.editOrder(
        orderId,
        [s](Json& o) {
          if (!o["notified_states"].is_array()) o["notified_states"] = Json::array();
          o["notified_states"].push_back(s);
        },
        -1);
  }
  co_await std::move(task);
}

QCoro::Task<> OnlineOrderHandler::_maybeAutoReceipt(std::string orderId, Json order) {
  const bool delivery = jsonText(jsonField(order, "kind")).toLower() == "delivery";
  if (jsonField(adminData(), delivery ? "auto_delivery_receipt" : "auto_receipt") != true) co_return;
  // Keeps a guest's later round, which passes through here again, from printing a second receipt.
  if (deps_.orders.isReceipted(orderId)) co_return;
  // Prints the stored order and not the `order` argument, because numbering and the kitchen send
  // have changed the stored copy since.
  std::optional<Json> current = deps_.orders.snapshot(orderId);
  if (!current || !deps_.kitchen || !deps_.kitchen->deps().printReceipt) co_return;
  const QString id = QString::fromStdString(orderId);
  try {
    const bool printed = co_await deps_.kitchen->deps().printReceipt(std::move(*current));
    // A refused or failing printer leaves the order without its receipt mark, but does not stop
    // handleLocked from marking it processed.
    if (!printed) co_return;
    co_await deps_.orders.markReceipted(orderId);
    logi(kTag, QStringLiteral("OnlineOrderHandler: auto-receipted %1 (kind=%2)").arg(id, jsonText(jsonField(order, "kind"))));
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("OnlineOrderHandler: auto-receipt failed for %1: %2").arg(id, QString::fromUtf8(e.what())));
  }
}

}  // namespace kestrio
