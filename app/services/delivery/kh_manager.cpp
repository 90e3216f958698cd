/*
 * Takes paid kh_orders into the kitchen: it learns of rows through a catch-up fetch, store events
 * and a retry timer, and all three paths meet in processRow. From there handlePayload maps and
 * prices the order, and acceptAndHandOver accepts it on KitchenHub and passes it to the order
 * handler. The box keeps the processed ids, the accepted ids and the refused accepts across
 * restarts, while rows waiting for a retry live only in memory. Work runs in coroutines that may
 * outlive the manager, so members are touched after a wait only once a QPointer shows it still
 * exists. A generation counter tells a resumed coroutine that a cleanup or a newer initialisation
 * has overtaken it.
 */
#include "app/services/delivery/kh_manager.h"

#include <QCoro/QCoroSignal>
#include <algorithm>
#include <exception>

#include "app/domain/orders/order_pricing.h"
#include "app/platform/local_box.h"
#include "app/services/live/incoming_order.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("KhManager");

// A missing box, an absent key and content that is no text list all read as an empty list, so
// callers need no error path.
std::vector<std::string> processedIdsIn(const LocalBox* box, const char* key = KhManager::kProcessedKey) {
  if (!box) return {};
  const std::optional<Json> stored = box->get(key);
  if (!stored) return {};
  return settings::textList(*stored).value_or(std::vector<std::string>{});
}

// Only the station the settings name.
bool khManagerAutoStation(const std::optional<Json>& settings, const std::optional<QString>& station) {
  // Both sides must be present: with no station on either side the result is false, not a match of
  // two missing values.
  const std::optional<QString> named = settingsStation(settings);
  return named && station && *named == *station;
}

QString khManagerKey(const std::optional<Json>& settings) {
  if (!settings) return {};
  const std::optional<std::string> key = settings::textOf(settings::member(*settings, "api_key"));
  return key ? QString::fromStdString(*key).trimmed() : QString();
}

// Minutes sent with an accept: the whole number in `prep_time`, else 15.
int khManagerPrepTime(const std::optional<Json>& settings) {
  if (!settings) return 15;
  const std::optional<std::string> text = settings::textOf(settings::member(*settings, "prep_time"));
  if (!text) return 15;
  bool whole = false;
  // The text must be a whole number after trimming: " 20 " gives 20, while "20.5" or "soon" falls
  // back to 15. Nothing is clamped, so "0" gives 0.
  const int minutes = QString::fromStdString(*text).trimmed().toInt(&whole);
  return whole ? minutes : 15;
}

std::string khManagerText(const Json& map, const char* key) {
  return settings::textOf(settings::member(map, key)).value_or(std::string());
}

// Adds an id to a list of the box, for a step whose manager has gone while it waited.
void khManagerBoxAdd(LocalBox* box, const char* key, const std::string& id) {
  // Reads the stored list afresh because the manager's own copy is gone by then. With ["a"]
  // stored, adding "b" writes ["a","b"], and adding "a" again writes nothing.
  if (!box || id.empty()) return;
  std::vector<std::string> ids = processedIdsIn(box, key);
  if (std::find(ids.begin(), ids.end(), id) != ids.end()) return;
  Json list = Json::array();
  for (const std::string& kept : ids) list.push_back(kept);
  list.push_back(id);
  if (!box->putSync(key, list).ok()) loge(kTag, QStringLiteral("KH: Could not save %1").arg(QLatin1String(key)));
}

std::vector<KhManager::NotAccepted> notAcceptedIn(const LocalBox* box) {
  std::vector<KhManager::NotAccepted> out;
  if (!box) return out;
  const std::optional<Json> stored = box->get(KhManager::kNotAcceptedKey);
  if (!stored || !stored->is_array()) return out;
  for (const Json& entry : *stored) {
    if (!entry.is_object()) continue;
    KhManager::NotAccepted n{khManagerText(entry, "kh_order_id"), khManagerText(entry, "order_id"),
                             khManagerText(entry, "reason")};
    // Entries are replaced and removed by their KitchenHub order id, so one without it could never
    // be cleared and is dropped on reading. A bad entry does not discard the rest of the list.
    if (!n.khOrderId.empty()) out.push_back(std::move(n));
  }
  return out;
}

// The three names written here must stay those that notAcceptedIn reads, or the list is lost at
// the next start.
Json notAcceptedJson(const std::vector<KhManager::NotAccepted>& list) {
  Json out = Json::array();
  for (const auto& n : list) out.push_back(Json{{"kh_order_id", n.khOrderId}, {"order_id", n.orderId}, {"reason", n.reason}});
  return out;
}

}  // namespace

// The stored lists are read through box_, not the parameter, which has been moved from by then.
// Members initialise in the order of their declaration, so box_ has to be declared ahead of the
// three lists.
KhManager::KhManager(DeliveryReaders readers, std::shared_ptr<LocalBox> box, KhIntakeDeps deps, QObject* parent)
    : DeliveryManager({kTag, QStringLiteral("KH"), QStringLiteral("KH: ")}, khManagerAutoStation, std::move(readers), parent),
      box_(std::move(box)),
      deps_(std::move(deps)),
      processedOrderIds_(processedIdsIn(box_.get())),
      acceptedOnKh_(processedIdsIn(box_.get(), kAcceptedKey)),
      notAccepted_(notAcceptedIn(box_.get())) {
  // Only the interval is set here; the timer first runs when hold() keeps a row.
  retry_.setInterval(deps_.retryEvery);
  connect(&retry_, &QTimer::timeout, this, [this] { startDetached(retryHeld()); });
}

KhManager::~KhManager() { dispose(); }

bool KhManager::isConnected() const { return events_ && events_->isActive(); }

void KhManager::setEventsService(StoreEventsPart* part) {
  if (isDisposed()) return;
  // The former service is let go first, so its handler and filter key do not linger there. A null
  // part, or one of another type, then leaves the manager without events.
  detachEvents();
  StoreEventsService* events = dynamic_cast<StoreEventsService*>(part);
  if (events) {
    events_ = events;
    // Whether the service is started is part of what this manager shows.
    connect(events, &StoreEventsService::changed, this, &KhManager::changed);
    if (const std::optional<QString> station = settingsStation(readers().readSettings())) {
      // Store "12" and station "A" give "12:A". The key is kept so that detachEvents removes
      // exactly what was added, even if the settings name another station by then.
      filterKey_ = events->storeId() + QLatin1Char(':') + *station;
      events->addFilterKey(filterKey_);
      logi(kTag, QStringLiteral("KH: Added filter key %1").arg(filterKey_));
    }
    // The handler captures this, so it has to be unregistered before the manager goes;
    // detachEvents does that with the kept id.
    handlerId_ = events->registerHandler(StoreEntityType::khOrder,
                                         [this](const StoreEvent& e) { startDetached(onKhOrder(e)); });
  }
  emit changed();
}

void KhManager::detachEvents() {
  if (events_) {
    disconnect(events_, nullptr, this, nullptr);
    if (handlerId_) events_->unregisterHandler(StoreEntityType::khOrder, *handlerId_);
    if (!filterKey_.isEmpty()) events_->removeFilterKey(filterKey_);
  }
  events_ = nullptr;
  handlerId_.reset();
  filterKey_.clear();
}

void KhManager::start() {
  if (enable()) checkNow();
}

void KhManager::checkNow() {
  DeliveryManager::checkNow();
  if (isDisposed() || !isEnabled()) return;
  const std::optional<Json> settings = readers().readSettings();
  const std::optional<QString> station = readers().readStation();
  if (!settings || !station) {
    // Cleans up only when something was set up or being set up, so repeated checks without
    // settings do not emit changed each time.
    if (initialised_ || initialising_) {
      logw(kTag, QStringLiteral("KH: Settings or station missing, cleaning up"));
      cleanup();
    }
    return;
  }
  const QString key = khManagerKey(settings);
  if (key.isEmpty()) {
    if (initialised_ || initialising_) {
      logw(kTag, QStringLiteral("KH: API key missing, cleaning up"));
      cleanup();
    }
    return;
  }
  // The whole settings text is compared, so any edit, such as another prep_time, builds the
  // service and handler anew. An initialisation still running with the same values is left to
  // finish.
  const bool same = key == lastKey_ && *station == lastStation_ && settings->dump() == lastSettings_;
  if ((initialised_ || initialising_) && same) return;
  logd(kTag, QStringLiteral("KH: Settings changed, reinitializing..."));
  startDetached(reinitialise(key, *station, *settings));
}

// The parameters are taken by value because the coroutine goes on after checkNow has returned and
// its locals are gone.
QCoro::Task<> KhManager::reinitialise(QString key, QString station, Json settings) {
  logi(kTag, QStringLiteral("KH: Initializing manager for station %1").arg(station));
  // Overtakes any earlier run. If run 3 is still catching up when the settings change, this one
  // becomes 4; when 3 resumes it finds the numbers differ and leaves the flags alone.
  const quint64 generation = ++generation_;
  initialising_ = true;
  initialised_ = false;
  // Remembered before the first wait, so a checkNow during the catch-up sees the same values and
  // does not start a second run.
  lastKey_ = key;
  lastStation_ = station;
  lastSettings_ = settings.dump();
  // Every station keeps a service and a handler; only the auto station takes orders.
  service_ = deps_.service ? std::shared_ptr<KhApi>(deps_.service(key)) : nullptr;
  handler_.reset();
  if (deps_.handler) {
    if (std::unique_ptr<IncomingOrderHandler> handler = deps_.handler(station)) handler_ = std::move(handler);
  }
  QPointer<KhManager> self(this);
  co_await catchUp();
  if (!self || generation != generation_) co_return;
  initialising_ = false;
  // Set only after the catch-up; until then onKhOrder and retryHeld return at once.
  initialised_ = true;
  emit changed();
}

QCoro::Task<> KhManager::catchUp() {
  if (!isAutoStation()) co_return;
  const QString key = khManagerKey(readers().readSettings());
  // The local copy keeps the service alive across the waits, since a cleanup or a reinitialisation
  // may reset service_ meanwhile.
  std::shared_ptr<KhApi> service = service_;
  if (key.isEmpty() || !service) co_return;
  QPointer<KhManager> self(this);
  try {
    std::vector<QString> stores(1, key);
    const std::vector<Json> rows = co_await service->fetchReceivedOrders(std::move(stores));
    if (!self) co_return;
    logd(kTag, QStringLiteral("KH: Fetched received kh_orders"), QString::number(rows.size()));
    for (const Json& row : rows) {
      const std::string id = khManagerText(row, "order_id");
      if (id.empty()) continue;
      // Rows are handled one after another, each finishing before the next begins.
      co_await processRow(id, row);
      if (!self) co_return;
    }
  } catch (const std::exception& e) {
    if (self) loge(kTag, QStringLiteral("KH: Error fetching received kh_orders"), QString::fromUtf8(e.what()));
  }
}

// The event serves only as a signal: its status and id decide whether to go on, and the order
// itself comes from the row fetched by that id.
QCoro::Task<> KhManager::onKhOrder(StoreEvent event) {
  if (!isEnabled() || !initialised_ || !isAutoStation()) co_return;
  const std::string id = event.entityId.toStdString();
  const std::string status = khManagerText(event.payload, "status");
  logd(kTag, QStringLiteral("KH: Received store event for kh_order"), event.entityId);
  if (status != "received") {
    logd(kTag, QStringLiteral("KH: Ignoring kh_order event with status"), QString::fromStdString(status));
    co_return;
  }
  if (isProcessed(id)) {
    logd(kTag, QStringLiteral("KH: Duplicate kh_order detected"), event.entityId);
    co_return;
  }
  std::shared_ptr<KhApi> service = service_;
  if (!service) co_return;
  QPointer<KhManager> self(this);
  try {
    const std::optional<Json> row = co_await service->fetchOrderById(event.entityId);
    if (!self) co_return;
    if (!row) {
      loge(kTag, QStringLiteral("KH: Could not fetch kh_order"), event.entityId);
      co_return;
    }
    co_await processRow(id, *row);
  } catch (const std::exception& e) {
    if (self) loge(kTag, QStringLiteral("KH: Error fetching kh_order for event"), QString::fromUtf8(e.what()));
  }
}

QCoro::Task<> KhManager::processRow(std::string id, Json row) {
  std::shared_ptr<KhApi> service = service_;
  if (!service) co_return;
  const QString rowId = QString::fromStdString(id);
  // Covers a row whose order was taken in but which is still "received", for instance because the
  // earlier markOrderFetched did not get through. It is marked again without a second hand-over.
  if (isProcessed(id)) {
    release(id);
    co_await service->markOrderFetched(rowId);
    co_return;
  }
  // The same row again while its hand-over runs: the running one finishes it.
  if (handingOver_.count(id)) {
    logd(kTag, QStringLiteral("KH: Order is being handed over"), rowId);
    co_return;
  }
  // Catch-up, event and retry can bring the same row while one of them waits; the id stays in the
  // set until handlePayload has ended, by result or by exception.
  handingOver_.insert(id);
  QPointer<KhManager> self(this);
  const quint64 generation = generation_;
  // An exception leaves this value in place: the row is then neither held for the timer nor marked
  // as fetched, and waits for a later event or catch-up.
  Outcome outcome = Outcome::later;
  try {
    Json payload = settings::member(row, "raw_payload");
    // A null raw_payload becomes an empty map, which holds no paid order, so the row ends as done
    // and is marked as fetched. A payload of another type, such as a list, throws and stays
    // "received".
    if (payload.is_null()) payload = Json::object();
    if (!payload.is_object()) throw std::invalid_argument("raw_payload is no map");
    logd(kTag, QStringLiteral("KH: Processing kh_order"), rowId);
    outcome = co_await handlePayload(std::move(payload));
  } catch (const std::exception& e) {
    if (!self) co_return;
    loge(kTag, QStringLiteral("KH: Error processing kh_order"), QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  handingOver_.erase(id);
  // Retry is honoured only within the same generation. After a cleanup the row must not go back
  // into held_, as that would start the timer again for a manager that was cleared.
  if (outcome == Outcome::retry && generation == generation_) hold(id, std::move(row));
  else release(id);
  // Only a row that is done with leaves "received": a failed one stays for the next try.
  if (outcome == Outcome::done) co_await service->markOrderFetched(rowId);
}

// Sorts an order into three outcomes: done when nothing is left to do, later when it cannot be
// mapped now, retry when the accept and hand-over step did not complete. Unpaid, canceled and
// already processed orders count as done, so their rows leave "received".
QCoro::Task<KhManager::Outcome> KhManager::handlePayload(Json payload) {
  const Json order = settings::member(payload, "order").is_object() ? settings::member(payload, "order") : Json::object();
  // Only the boolean true counts as paid; a missing value or the text "true" does not.
  const bool paid = settings::member(order, "paid") == true;
  const std::string status = khManagerText(order, "status");
  const std::string khId = khManagerText(order, "id");
  const QString shownId = QString::fromStdString(khId);
  if (!paid) {
    logd(kTag, QStringLiteral("KH: Order is not paid, ignoring"), shownId);
    co_return Outcome::done;
  }
  if (status == "canceled") {
    logd(kTag, QStringLiteral("KH: Order canceled, ignoring"), shownId);
    co_return Outcome::done;
  }
  if (isProcessed(khId)) {
    logd(kTag, QStringLiteral("KH: Duplicate order detected"), shownId);
    co_return Outcome::done;
  }
  const std::optional<Json> settings = readers().readSettings();
  const std::optional<QString> station = readers().readStation();
  if (!settings || !station) {
    // Not taken in: the row stays "received" for a station that can.
    logw(kTag, QStringLiteral("KH: Settings or station missing, order %1 left for the next catch-up").arg(shownId));
    co_return Outcome::later;
  }
  Json mapped;
  try {
    KhTransformInput in = deps_.transformInput ? deps_.transformInput() : KhTransformInput{};
    // The station is set in both the input and its order part, over whatever transformInput
    // supplied, so both carry the station just read.
    in.station = station->toStdString();
    in.order.station = in.station;
    mapped = transformKhOrder(payload, in);
    calcPrices(mapped);
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("KH: Error processing order, removing %1 from processed set").arg(shownId),
         QString::fromUtf8(e.what()));
    co_return Outcome::later;
  }
  logd(kTag, QStringLiteral("KH order"), QString::fromStdString(khManagerText(mapped, "uuid")));
  logd(kTag, QStringLiteral("Auto-accepting order"), QString::fromStdString(settings::member(mapped, "daily_seq").dump()));
  const bool done = co_await acceptAndHandOver(std::move(mapped), khId);
  co_return done ? Outcome::done : Outcome::retry;
}

// True only once the handler has the order in the kitchen's hands; a caller that gets
// false leaves its row "received" for the next try.
QCoro::Task<bool> KhManager::acceptAndHandOver(Json order, std::string khId) {
  const std::string khStatus = khManagerText(order, "kh_status");
  const std::string khOrderId = khManagerText(order, "kh_order_id");
  const std::string id = khManagerText(order, "uuid");
  std::shared_ptr<KhApi> service = service_;
  std::shared_ptr<IncomingOrderHandler> handler = handler_;
  // Held here, not through the manager: an answer may come after the store closed.
  std::shared_ptr<LocalBox> box = box_;
  if (!settings::member(order, "data").is_object() || id.empty() || !handler) {
    loge(kTag, QStringLiteral("KH: Order %1 cannot be taken in (%2)")
                   .arg(QString::fromStdString(khId),
                        !handler ? QStringLiteral("no order handler") : QStringLiteral("no order data or uuid")));
    co_return false;
  }
  QPointer<KhManager> self(this);
  // An order is not accepted twice. If the accept went through but the handler answered false, the
  // id is in the accepted list and the retry goes straight to the handler. A refused accept is not
  // in that list, so the retry asks again.
  if (khStatus != "canceled" && service && !khOrderId.empty() && !isAcceptedOnKh(khOrderId)) {
    const int prep = khManagerPrepTime(readers().readSettings());
    bool accepted = false;
    std::string refused;
    try {
      co_await service->acceptOrder(QString::fromStdString(khOrderId), prep);
      accepted = true;
    } catch (const std::exception& e) {
      // The order is paid by the provider: it is still taken in, and shown as not
      // accepted there.
      refused = e.what();
      if (self) loge(kTag, QStringLiteral("KH: Error accepting order on KitchenHub"), QString::fromUtf8(e.what()));
    }
    if (!self) {
      // Gone while KitchenHub answered: the accept, or its refusal, is remembered for the
      // next start.
      if (accepted) {
        khManagerBoxAdd(box.get(), kAcceptedKey, khOrderId);
      } else if (box) {
        // The members are gone, so the list is read from the box, changed and written back. The
        // old entry for this order is removed first, which keeps one entry per order.
        std::vector<NotAccepted> kept = notAcceptedIn(box.get());
        std::erase_if(kept, [&](const NotAccepted& n) { return n.khOrderId == khOrderId; });
        kept.push_back({khOrderId, id, refused});
        if (!box->putSync(kNotAcceptedKey, notAcceptedJson(kept)).ok())
          loge(kTag, QStringLiteral("KH: Could not save the orders not accepted"));
      }
      co_return false;
    }
    // Drops the result of an earlier try: a later accept clears the entry, and another refusal
    // replaces it with the new reason.
    std::erase_if(notAccepted_, [&](const NotAccepted& n) { return n.khOrderId == khOrderId; });
    if (accepted) {
      setAcceptedOnKh(khOrderId, true);
      logi(kTag, QStringLiteral("KH: Accepted order on KitchenHub"), QString::fromStdString(khOrderId));
    } else {
      notAccepted_.push_back({khOrderId, id, refused});
      logw(kTag, QStringLiteral("KH: Order %1 not accepted on KitchenHub").arg(QString::fromStdString(khOrderId)),
           QString::fromStdString(refused));
    }
    saveNotAccepted();
    emit changed();
  }
  bool done = false;
  try {
    // The paths that lead here, catchUp, onKhOrder and retryHeld, each check isAutoStation at
    // their start.
    const std::optional<bool> autoStation = true;
    // The order is moved away here, which is why its ids were copied out at the top.
    done = co_await handler->handleIncoming(id, std::move(order), autoStation);
  } catch (const std::exception& e) {
    if (!self) co_return false;
    // Accepted on KitchenHub but not taken in: tried again.
    loge(kTag, QStringLiteral("KH: Error handing over order %1").arg(QString::fromStdString(khId)),
         QString::fromUtf8(e.what()));
    co_return false;
  }
  if (!self) {
    // Taken in while the manager went: the next start takes it for processed.
    if (done) khManagerBoxAdd(box.get(), kProcessedKey, khId);
    co_return false;
  }
  if (!done) {
    logw(kTag, QStringLiteral("KH: Order %1 not yet taken in; tried again later").arg(QString::fromStdString(khId)));
    co_return false;
  }
  // The processed id is saved before the accepted id is dropped. If the program ended between the
  // two, the order would still be known as processed; the other way round it could be accepted and
  // handed over again.
  markProcessed(khId);
  if (!khOrderId.empty()) setAcceptedOnKh(khOrderId, false);
  logi(kTag, QStringLiteral("KH: Order accepted successfully"), QString::fromStdString(id));
  co_return true;
}

QCoro::Task<> KhManager::retryHeld() {
  // The retrying_ flag keeps a timer tick from starting a second pass while a slow one is still
  // waiting.
  if (retrying_ || !isEnabled() || !initialised_ || !isAutoStation()) co_return;
  retrying_ = true;
  // Works on a copy because processRow adds to and erases from held_ through hold and release,
  // which would invalidate an iterator over the map itself.
  const std::map<std::string, Json> rows = held_;
  QPointer<KhManager> self(this);
  for (const auto& [id, row] : rows) {
    co_await processRow(id, row);
    if (!self) co_return;
  }
  retrying_ = false;
}

void KhManager::hold(const std::string& id, Json row) {
  // A row held again under the same id replaces the older one.
  held_[id] = std::move(row);
  // Starting a running QTimer would begin its interval anew, so each further held row would put
  // off the retry of the others.
  if (!retry_.isActive()) retry_.start();
}

void KhManager::release(const std::string& id) {
  held_.erase(id);
  // The timer runs only while rows are held; the last one released stops it.
  if (held_.empty()) retry_.stop();
}

std::vector<std::string> KhManager::heldForRetry() const {
  std::vector<std::string> ids;
  for (const auto& [id, row] : held_) ids.push_back(id);
  return ids;
}

// The empty callback is tied to this object, but the task itself is not ended with it, hence the
// QPointer checks after the waits in the coroutines.
void KhManager::startDetached(QCoro::Task<> task) { QCoro::connect(std::move(task), this, [] {}); }

bool KhManager::isProcessed(const std::string& id) const {
  return std::find(processedOrderIds_.begin(), processedOrderIds_.end(), id) != processedOrderIds_.end();
}

void KhManager::markProcessed(const std::string& id) {
  // An id is listed once, and a repeat costs no write to the box.
  if (isProcessed(id)) return;
  processedOrderIds_.push_back(id);
  saveProcessed();
}

bool KhManager::isAcceptedOnKh(const std::string& khOrderId) const {
  return std::find(acceptedOnKh_.begin(), acceptedOnKh_.end(), khOrderId) != acceptedOnKh_.end();
}

void KhManager::setAcceptedOnKh(const std::string& khOrderId, bool accepted) {
  // Returns when the list already says so, which makes clearing an id that was never accepted
  // harmless and without a write.
  if (accepted == isAcceptedOnKh(khOrderId)) return;
  if (accepted) acceptedOnKh_.push_back(khOrderId);
  else std::erase(acceptedOnKh_, khOrderId);
  if (!box_) return;
  Json list = Json::array();
  for (const std::string& id : acceptedOnKh_) list.push_back(id);
  if (!box_->putSync(kAcceptedKey, list).ok()) loge(kTag, QStringLiteral("KH: Could not save the accepted ids"));
}

void KhManager::saveProcessed() {
  if (!box_) return;
  Json list = Json::array();
  for (const std::string& id : processedOrderIds_) list.push_back(id);
  if (!box_->putSync(kProcessedKey, list).ok()) loge(kTag, QStringLiteral("KH: Could not save the processed ids"));
}

// Undoes an initialisation but keeps the event registration and the processed, accepted and
// not-accepted lists, so a later start still recognises its orders.
void KhManager::cleanup() {
  // Makes a running initialisation return without setting its flags, and keeps a row still being
  // handed over from being held afterwards.
  ++generation_;
  // The catch-up of the next initialisation takes the held rows again.
  held_.clear();
  retry_.stop();
  service_.reset();
  handler_.reset();
  initialised_ = false;
  initialising_ = false;
  // With the remembered values emptied, the next checkNow sees a difference and initialises again
  // even if the settings are unchanged.
  lastKey_.clear();
  lastStation_.clear();
  lastSettings_.clear();
  emit changed();
}

void KhManager::stop() {
  if (!isEnabled()) return;
  logd(kTag, QStringLiteral("Stopping KH manager..."));
  cleanup();
  disable();
}

// Unlike cleanup, this also gives up the event registration and does not emit changed itself. The
// destructor calls it too, so the check at the top lets an earlier explicit call stand.
void KhManager::dispose() {
  if (isDisposed()) return;
  logd(kTag, QStringLiteral("Disposing KH manager..."));
  detachEvents();
  ++generation_;
  held_.clear();
  retry_.stop();
  service_.reset();
  handler_.reset();
  initialised_ = false;
  disposeIntake();
  // Cuts every receiver of changed, so none hears from this manager afterwards.
  disconnect(this, &KhManager::changed, nullptr, nullptr);
}

void KhManager::saveNotAccepted() {
  if (!box_) return;
  // Writes the whole list over the stored one, so entries erased from notAccepted_ vanish from the
  // box as well.
  if (!box_->putSync(kNotAcceptedKey, notAcceptedJson(notAccepted_)).ok())
    loge(kTag, QStringLiteral("KH: Could not save the orders not accepted"));
}

}  // namespace kestrio
