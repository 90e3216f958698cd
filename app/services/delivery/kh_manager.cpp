#include "app/services/delivery/kh_manager.h"

#include "app/platform/local_box.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("KhManager");
const std::string kProcessedOrderIdsKey = "kh_processed_order_ids";

std::vector<std::string> processedIdsIn(const LocalBox* box) {
  if (!box) return {};
  const std::optional<Json> stored = box->get(kProcessedOrderIdsKey);
  if (!stored) return {};
  return settings::textList(*stored).value_or(std::vector<std::string>{});
}

// Only the station the settings name.
bool khManagerAutoStation(const std::optional<Json>& settings, const std::optional<QString>& station) {
  const std::optional<QString> named = settingsStation(settings);
  return named && station && *named == *station;
}

}  // namespace

KhManager::KhManager(DeliveryReaders readers, std::shared_ptr<LocalBox> box, QObject* parent)
    : DeliveryManager({kTag, QStringLiteral("KH"), QStringLiteral("KH: ")}, khManagerAutoStation, std::move(readers), parent),
      processedOrderIds_(processedIdsIn(box.get())) {}

KhManager::~KhManager() { dispose(); }

bool KhManager::isConnected() const { return events_ && events_->isActive(); }

void KhManager::setEventsService(StoreEventsPart* part) {
  if (isDisposed()) return;
  detachEvents();
  StoreEventsService* events = dynamic_cast<StoreEventsService*>(part);
  if (events) {
    events_ = events;
    // Whether the service is started is part of what this manager shows.
    connect(events, &StoreEventsService::changed, this, &KhManager::changed);
    if (const std::optional<QString> station = settingsStation(readers().readSettings())) {
      filterKey_ = events->storeId() + QLatin1Char(':') + *station;
      events->addFilterKey(filterKey_);
      logi(kTag, QStringLiteral("KH: Added filter key %1").arg(filterKey_));
    }
    handlerId_ = events->registerHandler(StoreEntityType::khOrder, [this](const StoreEvent& e) { onKhOrder(e); });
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

void KhManager::onKhOrder(const StoreEvent& event) {
  if (!intake().running) return;
  logd(kTag, QStringLiteral("KH: kh_order event for %1 (%2)").arg(event.entityId, toText(event.eventType)));
}

void KhManager::start() {
  if (enable()) checkNow();
}

void KhManager::dispose() {
  if (isDisposed()) return;
  detachEvents();
  disposeIntake();
  disconnect(this, &KhManager::changed, nullptr, nullptr);
}

}  // namespace kestrio
