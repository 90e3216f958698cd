/*
 * Takes Zelmora orders from two sources, a listing of pending orders and the messages of the feed,
 * to the incoming-order handler. checkNow compares key, station and settings with those last used
 * and then reinitialises, cleans up or leaves things alone; reinitialise fetches once before it
 * subscribes to the feed. Both sources end in acceptAndProcess, which keeps an order in the box
 * from before the accept call until the handler has taken it. The coroutines outlive the calls
 * that start them, so after waiting they test whether the manager still exists, and some also
 * whether its generation is still theirs.
 */
#include "app/services/delivery/zelmora_manager.h"

#include <QCoro/QCoroTask>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/domain/orders/order_facts.h"
#include "app/domain/orders/order_pricing.h"
#include "app/platform/local_box.h"
#include "app/services/live/incoming_order.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kZelmoraManagerTag = QStringLiteral("ZelmoraManager");

// Never without settings or a station id; then the station the settings name, or every
// station when they name none.
bool autoStation(const std::optional<Json>& settings, const std::optional<QString>& station) {
  if (!settings || !station) return false;
  const std::optional<QString> named = settingsStation(settings);
  // For station "s1", settings that name "s1" or nobody give true, and settings that name "s2"
  // give false.
  return !named || *named == *station;
}

// The trimmed `api_key`; empty counts as none.
QString zelmoraApiKey(const std::optional<Json>& settings) {
  if (!settings) return {};
  const std::optional<std::string> text = settings::textOf(settings::member(*settings, "api_key"));
  // A key of blanks trims to empty, so checkNow treats it as no key at all.
  return text ? QString::fromStdString(*text).trimmed() : QString();
}

// Whole minutes from the text of `auto_fetch`; anything else (5.5, "abc", none) is 0.
int zelmoraAutoFetchMinutes(const std::optional<Json>& settings) {
  if (!settings) return 0;
  const std::optional<std::string> text = settings::textOf(settings::member(*settings, "auto_fetch"));
  if (!text) return 0;
  bool ok = false;
  // toInt needs the whole text to be a number: " 15 " gives 15, while "5.5" leaves ok false. A
  // negative number passes here and is turned away by the > 0 test in isAutoFetchEnabled.
  const int minutes = QString::fromStdString(*text).trimmed().toInt(&ok);
  return ok ? minutes : 0;
}

// No box, no entry and an entry that is no object all read as an empty map, so callers look up and
// iterate without further checks. The result is a copy; changing it leaves the box as it was.
Json zelmoraBoxOrders(LocalBox* box, const char* key) {
  if (!box) return Json::object();
  const std::optional<Json> kept = box->get(key);
  return kept && kept->is_object() ? *kept : Json::object();
}

// Puts (or, with no order, takes out) one order of a box map; false when the box refused.
bool zelmoraBoxSet(LocalBox* box, const char* key, const std::string& id, const std::optional<Json>& order) {
  // Without a box nothing can be kept; that counts as success, so callers log no error for it.
  if (!box) return true;
  // The whole map is read, changed and written back. There is no co_await in between, so
  // coroutines of the same thread can't slip in and lose each other's change.
  Json kept = zelmoraBoxOrders(box, key);
  if (order) kept[id] = *order;
  else if (kept.erase(id) == 0) return true;
  return box->putSync(key, kept).ok();
}

// A string id comes back bare, null as empty, and a number as its JSON text: 42 gives "42". dump()
// on a string would add quotes, and the id would then match neither the box keys nor processed_.
std::string zelmoraOrderId(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

}  // namespace

ZelmoraManager::ZelmoraManager(DeliveryReaders readers, ZelmoraWebSocketSession& socket, ZelmoraIntakeDeps deps,
                               QObject* parent)
    : DeliveryManager({kZelmoraManagerTag, QStringLiteral("Zelmora"), QStringLiteral("Zelmora ")}, autoStation,
                      std::move(readers), parent),
      socket_(&socket),
      deps_(std::move(deps)) {
  if (!deps_.now) deps_.now = [] { return QDateTime::currentDateTime(); };
  // The connection flag is part of what this manager shows.
  connect(&socket, &ZelmoraWebSocketSession::changed, this, &ZelmoraManager::changed);
  // Each tick starts a fetch of its own; the order ids in inFlight_ and processed_ keep
  // overlapping fetches from running the same order side by side.
  connect(&autoFetch_, &QTimer::timeout, this, [this] { startDetached(fetchOrders()); });
  retry_.setInterval(deps_.retryEvery);
  // The hand-over comes first, so the check after it already sees what finished at once and can
  // stop the timer when both box maps are empty.
  connect(&retry_, &QTimer::timeout, this, [this] {
    handOverAccepted();
    retryWhileKept();
  });
}

// A virtual call in a destructor resolves to this class, so the dispose below runs. It returns at
// once if the manager was disposed before.
ZelmoraManager::~ZelmoraManager() { dispose(); }

// The session belongs to someone else; the QPointer turns null when it is destroyed, which reads
// as not connected.
bool ZelmoraManager::isConnected() const { return socket_ && socket_->isConnected(); }

bool ZelmoraManager::isAutoFetchEnabled() const {
  const std::optional<Json> settings = readers().readSettings();
  return settings && isAutoStation() && zelmoraAutoFetchMinutes(settings) > 0;
}

void ZelmoraManager::start() {
  if (!enable()) return;
  checkNow();
  emit changed();
}

void ZelmoraManager::checkNow() {
  DeliveryManager::checkNow();
  if (isDisposed() || !isEnabled()) return;
  const std::optional<Json> settings = readers().readSettings();
  const std::optional<QString> station = readers().readStation();
  const QString key = zelmoraApiKey(settings);
  if (!key.isEmpty() && station && settings && !settings->empty()) {
    if (isAutoStation()) {
      // Settings are compared by their serialised text, so a change of `auto_fetch` alone, say
      // from 5 to 10, is enough to reinitialise.
      const bool same = key == lastKey_ && *station == lastStation_ && settings->dump() == lastSettings_;
      // A setup still in its first fetch counts as well. Without initialising_ here, a second
      // check during that fetch would start another setup for the same values.
      if ((initialised_ || initialising_) && same) return;
      // A QCoro task runs at once up to its first suspension, so the last values and initialising_
      // are already set when checkNow returns.
      startDetached(reinitialise(key, *station, *settings));
    } else if (initialised_ || initialising_) {
      const std::string named = settings::textOf(settings::member(*settings, "station")).value_or("");
      logd(kZelmoraManagerTag, QStringLiteral("Zelmora: Not auto station (%1 != %2), cleaning up")
                                   .arg(*station, QString::fromStdString(named)));
      cleanup();
    }
  } else if (initialised_ || initialising_) {
    logw(kZelmoraManagerTag, QStringLiteral("Zelmora: No valid settings, cleaning up"));
    cleanup();
  }
}

// Takes down the old feed and timer, builds service and handler, fetches, and last turns on the
// feed and the timer. The parameters are values, not references, because the coroutine may still
// run after the caller's variables are gone.
QCoro::Task<> ZelmoraManager::reinitialise(QString key, QString station, Json settings) {
  logi(kZelmoraManagerTag, QStringLiteral("Zelmora: Initializing manager for station %1").arg(station));
  unsubscribeFeed();
  autoFetch_.stop();
  // Marks this run. If it takes 4 and a cleanup then raises the counter to 5, the comparison after
  // the fetch ends this run before it subscribes or starts the timer.
  const quint64 generation = ++generation_;
  initialising_ = true;
  lastKey_ = key;
  lastStation_ = station;
  lastSettings_ = settings.dump();
  // Shared, so that a coroutine holding the old service can finish with it after it is replaced
  // here.
  service_ = deps_.service ? std::shared_ptr<ZelmoraApi>(deps_.service(key)) : nullptr;
  if (deps_.handler) {
    if (std::unique_ptr<IncomingOrderHandler> handler = deps_.handler(station)) handler_ = std::move(handler);
  }
  QPointer<ZelmoraManager> self(this);
  // fetchOrders catches and logs its own errors, so a failed first fetch doesn't stop the setup:
  // the feed and the timer still start.
  co_await fetchOrders();
  // self has to be tested first, since generation_ can't be read from a manager that is gone.
  if (!self || generation != generation_) co_return;
  if (socket_) {
    // The callback holds a bare `this`, so the subscription must end before the manager does.
    // unsubscribeFeed sees to that in cleanup, in dispose and at the next reinitialise.
    subscription_ = socket_->subscribe([this](const ZelmoraMessage& m) { onMessage(m); });
    socket_->connect(key);
  }
  startAutoFetch();
  initialising_ = false;
  initialised_ = true;
  emit changed();
}

// Lets a coroutine run with nobody awaiting it. Its exceptions reach no caller, so fetchOrders and
// acceptAndProcess have to catch and log them inside.
void ZelmoraManager::startDetached(QCoro::Task<> task) { QCoro::connect(std::move(task), this, [] {}); }

QCoro::Task<> ZelmoraManager::fetchOrders() {
  // The local copy keeps the service alive through the await, even if a cleanup resets service_
  // meanwhile.
  std::shared_ptr<ZelmoraApi> service = service_;
  const std::optional<Json> settings = readers().readSettings();
  if (!service || !settings) co_return;
  logd(kZelmoraManagerTag, QStringLiteral("Fetching pending orders..."));
  // Kept orders start before the listing is asked for, so an id still under way is in inFlight_
  // when the same order comes back in the reply.
  handOverAccepted();
  QPointer<ZelmoraManager> self(this);
  try {
    // The range begins at midnight of the current day and spans 24 hours: at 15:30 on the 10th it
    // runs from the 10th 00:00 to the 11th 00:00.
    const QDateTime start(deps_.now().date(), QTime(0, 0));
    // processed_ goes along as the exclusion list. isProcessed is still asked below, because an
    // order from the feed may finish while this reply is on its way.
    const std::vector<Json> orders = co_await service->listOrders(start, start.addSecs(24 * 60 * 60), processed_);
    if (!self) co_return;
    logd(kZelmoraManagerTag, QStringLiteral("Fetched new orders"), QString::number(orders.size()));
    for (const Json& z : orders) {
      Json order = transform(z, *settings);
      calcPrices(order);
      const std::string id = zelmoraOrderId(order.value("uuid", Json()));
      // Each order runs as its own task, so a slow or failing one doesn't hold up the rest of the
      // list.
      if (!isProcessed(id)) startDetached(acceptAndProcess(id, std::move(order)));
    }
  } catch (const std::exception& e) {
    if (self) loge(kZelmoraManagerTag, QStringLiteral("Error fetching orders"), QString::fromUtf8(e.what()));
  }
}

// Moves an order from the accepting map to the accepted map to the handler to processed_. The box
// decides where to begin: an id in the accepted map goes straight to the handler, one in the
// accepting map is asked again with its kept order, and a new one is written first.
QCoro::Task<> ZelmoraManager::acceptAndProcess(std::string id, Json order) {
  // Feed, fetch and retry can bring the same id at the same time. The id is inserted before the
  // first await, so the second run leaves here without touching the box.
  if (inFlight_.count(id)) co_return;
  inFlight_.insert(id);
  std::shared_ptr<ZelmoraApi> service = service_;
  std::shared_ptr<IncomingOrderHandler> handler = handler_;
  // Held here, not through the manager: the answer of an accept may come after the store closed.
  std::shared_ptr<LocalBox> box = deps_.box;
  QPointer<ZelmoraManager> self(this);
  const quint64 generation = generation_;
  bool done = false;
  try {
    const Json accepted = acceptedOrders();
    if (accepted.contains(id)) {
      // Accepted before and not yet taken in: only the hand-over is left.
      order = accepted.at(id);
    } else {
      const Json accepting = acceptingOrders();
      if (accepting.contains(id)) order = accepting.at(id);
      else if (!zelmoraBoxSet(box.get(), kAcceptingKey, id, order))
        loge(kZelmoraManagerTag, QStringLiteral("Could not keep an order being accepted"), QString::fromStdString(id));
      // If this throws, the lines below are skipped and the order stays under the accepting key,
      // where the next hand-over finds it.
      if (service) co_await service->acceptOrder(id);
      // Zelmora lists it as pending no more: from here only the box keeps it.
      if (!zelmoraBoxSet(box.get(), kAcceptedKey, id, order))
        loge(kZelmoraManagerTag, QStringLiteral("Could not keep an accepted order"), QString::fromStdString(id));
      (void)zelmoraBoxSet(box.get(), kAcceptingKey, id, std::nullopt);
      // The box writes above use local copies only, so they are done even when the manager is
      // gone. The hand-over itself is then left to a later one that reads the box.
      if (!self || isDisposed() || generation != generation_) co_return;
    }
    // Without a handler, or when it answers false, done stays false and the order stays in the
    // accepted map.
    if (handler) done = co_await handler->handleIncoming(id, order, true);
    if (!self) co_return;
    if (done) {
      dropAccepted(id);
      if (!isProcessed(id)) processed_.push_back(id);
      logi(kZelmoraManagerTag, QStringLiteral("Order auto-accepted and processed"), QString::fromStdString(id));
    } else {
      logw(kZelmoraManagerTag, QStringLiteral("Order accepted, not yet taken in; kept for the next fetch"),
           QString::fromStdString(id));
    }
  } catch (const std::exception& e) {
    if (self) loge(kZelmoraManagerTag, QStringLiteral("Error auto-accepting order"), QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  // The id must leave inFlight_ after a failure too; handOverAccepted skips ids found there, so
  // the order would not be tried again.
  inFlight_.erase(id);
  if (!isDisposed() && generation == generation_) retryWhileKept();
  emit changed();
}

void ZelmoraManager::handOverAccepted() {
  // Without a handler nobody could take the orders, so the accept isn't asked again either.
  if (!handler_) return;
  // An order whose accept had no answer is asked again: accepting is a status update,
  // the same the second time.
  for (const char* key : {kAcceptedKey, kAcceptingKey}) {
    // A copy of the map is walked, because acceptAndProcess runs at once up to its first
    // suspension and may change the box while the loop goes on.
    const Json kept = zelmoraBoxOrders(deps_.box.get(), key);
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if (!inFlight_.count(it.key())) startDetached(acceptAndProcess(it.key(), it.value()));
  }
}

Json ZelmoraManager::acceptedOrders() const { return zelmoraBoxOrders(deps_.box.get(), kAcceptedKey); }

Json ZelmoraManager::acceptingOrders() const { return zelmoraBoxOrders(deps_.box.get(), kAcceptingKey); }

void ZelmoraManager::dropAccepted(const std::string& id) {
  if (!zelmoraBoxSet(deps_.box.get(), kAcceptedKey, id, std::nullopt))
    loge(kZelmoraManagerTag, QStringLiteral("Could not drop a handed-over order"), QString::fromStdString(id));
}

void ZelmoraManager::retryWhileKept() {
  const bool kept = !acceptedOrders().empty() || !acceptingOrders().empty();
  if (kept && handler_ && isEnabled() && !isDisposed()) {
    // Starting a running QTimer begins its interval anew, so frequent calls would keep pushing the
    // next try away.
    if (!retry_.isActive()) retry_.start();
  } else {
    retry_.stop();
  }
}

void ZelmoraManager::onMessage(const ZelmoraMessage& message) {
  switch (message.kind) {
    case ZelmoraMessageKind::pong:
      return;
    case ZelmoraMessageKind::onlineOrder:
    case ZelmoraMessageKind::scanOrder:
    case ZelmoraMessageKind::scanPay:
      break;
    // The two KitchenHub kinds end here as well as unknown, which is also what a frame that could
    // not be parsed gives.
    default:
      logw(kZelmoraManagerTag, QStringLiteral("ZelmoraManager: Unknown message kind"),
           zelmoraMessageKindText(message.kind));
      return;
  }
  if (!message.data) return;
  handOverAccepted();
  if (message.kind == ZelmoraMessageKind::onlineOrder) {
    onOnlineOrder(*message.data);
  } else if (message.kind == ZelmoraMessageKind::scanOrder) {
    onScanOrder(*message.data);
  } else {
    const Json& order = settings::member(*message.data, "order");
    if (!order.is_null())
      logd(kZelmoraManagerTag, QStringLiteral("Scan pay received"),
           QString::fromStdString(zelmoraOrderId(settings::member(order, "id"))));
  }
}

void ZelmoraManager::onOnlineOrder(const Json& data) {
  const std::optional<Json> settings = readers().readSettings();
  if (!settings) return;
  const std::string id = zelmoraOrderId(settings::member(data, "order_id"));
  if (settings::textOf(settings::member(data, "payment_status")) == std::optional<std::string>("DECLINED")) {
    // Forgetting the id lets the same order in again if it later arrives with another payment
    // status.
    std::erase(processed_, id);
    if (deps_.removeFromSynced) deps_.removeFromSynced(id);
    return;
  }
  if (isProcessed(id)) {
    logd(kZelmoraManagerTag, QStringLiteral("Order already processed, skipping"), QString::fromStdString(id));
    return;
  }
  Json order = transform(data, *settings);
  calcPrices(order);
  startDetached(acceptAndProcess(id, std::move(order)));
  // Starts the wait over: with 5 minutes set, an order arriving 4 minutes after the last fetch
  // puts the next one 5 minutes from now.
  startAutoFetch();
}

void ZelmoraManager::onScanOrder(const Json& data) {
  const std::optional<Json> settings = readers().readSettings();
  if (!settings) return;
  if (settings::textOf(settings::member(data, "payment_status")) == std::optional<std::string>("DECLINED")) return;
  Json order = transform(data, *settings);
  copyOrderToFacts(order);
  const std::string id = zelmoraOrderId(order.value("uuid", Json()));
  if (!isProcessed(id)) startDetached(acceptAndProcess(id, std::move(order)));
}

Json ZelmoraManager::transform(const Json& zelmoraOrder, const Json& settings) const {
  ZelmoraTransformInput in = deps_.transformInput ? deps_.transformInput() : ZelmoraTransformInput{};
  // Set after the callback, so the settings of this call replace whatever it filled in.
  in.settings = settings;
  return transformZelmoraOrder(zelmoraOrder, in);
}

void ZelmoraManager::startAutoFetch() {
  if (!isAutoFetchEnabled()) return;
  // 5 minutes give 300,000 ms below; 40,000 minutes would be 2,400,000,000 ms and are cut to
  // 2,147,483,647.
  const int minutes = zelmoraAutoFetchMinutes(readers().readSettings());
  autoFetch_.stop();
  // A timer counts milliseconds in an int: above about 24 days the product would overflow
  // into a negative or tiny interval, so a long wait is capped at the longest the timer takes.
  autoFetch_.start(static_cast<int>(std::min<std::int64_t>(std::int64_t{minutes} * 60 * 1000,
                                                           std::numeric_limits<int>::max())));
  logd(kZelmoraManagerTag, QStringLiteral("Auto-fetch timer started"), QStringLiteral("%1 minutes").arg(minutes));
}

void ZelmoraManager::unsubscribeFeed() {
  if (subscription_ && socket_) socket_->unsubscribe(subscription_);
  // 0 means no subscription, so calling this again does nothing.
  subscription_ = 0;
}

bool ZelmoraManager::isProcessed(const std::string& id) const {
  return std::find(processed_.begin(), processed_.end(), id) != processed_.end();
}

// The feed stays connected with its key: the store closes it.
void ZelmoraManager::cleanup() {
  unsubscribeFeed();
  autoFetch_.stop();
  retry_.stop();
  // Ends a reinitialise still waiting for its fetch and keeps an accept still waiting for its
  // answer from going on to the handler. The box isn't touched here, so kept orders are there for
  // the next setup.
  ++generation_;
  service_.reset();
  handler_.reset();
  initialised_ = false;
  initialising_ = false;
  lastKey_.clear();
  lastStation_.clear();
  lastSettings_.clear();
  processed_.clear();
  inFlight_.clear();
  emit changed();
}

void ZelmoraManager::stop() {
  if (!isEnabled()) return;
  logd(kZelmoraManagerTag, QStringLiteral("Stopping Zelmora manager..."));
  // Comes before cleanup, whose signal then reaches listeners with the intake already disabled.
  disable();
  cleanup();
  emit changed();
}

void ZelmoraManager::dispose() {
  if (isDisposed()) return;
  logd(kZelmoraManagerTag, QStringLiteral("Disposing Zelmora manager..."));
  unsubscribeFeed();
  autoFetch_.stop();
  retry_.stop();
  ++generation_;
  if (socket_) disconnect(socket_, nullptr, this, nullptr);
  disposeIntake();
  // An accept that finishes later still emits changed if the manager exists; with the listeners
  // gone nobody hears it.
  disconnect(this, &ZelmoraManager::changed, nullptr, nullptr);
}

}  // namespace kestrio
