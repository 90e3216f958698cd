#include "app/services/delivery/zelmora_manager.h"

#include "app/services/delivery/zelmora_web_socket_session.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {
const QString kTag = QStringLiteral("ZelmoraManager");
}  // namespace

ZelmoraManager::ZelmoraManager(DeliveryReaders readers, ZelmoraWebSocketSession& socket, QObject* parent)
    : QObject(parent), readers_(std::move(readers)), socket_(&socket) {
  // The connection flag is part of what this manager shows.
  connect(&socket, &ZelmoraWebSocketSession::changed, this, &ZelmoraManager::changed);
}

ZelmoraManager::~ZelmoraManager() { dispose(); }

namespace {

bool autoStation(const std::optional<Json>& settings, const std::optional<QString>& station) {
  if (!settings || !station) return false;
  const std::optional<QString> named = settingsStation(settings);
  return !named || *named == *station;
}

}  // namespace

bool ZelmoraManager::isAutoStation() const { return autoStation(readers_.readSettings(), readers_.readStation()); }

bool ZelmoraManager::isConnected() const { return socket_ && socket_->isConnected(); }

void ZelmoraManager::start() {
  if (enabled_ || disposed_) return;
  enabled_ = true;
  logi(kTag, QStringLiteral("Zelmora manager enabled, checking conditions..."));
  checkNow();
  emit changed();
}

void ZelmoraManager::checkNow() {
  if (disposed_) return;
  const std::optional<Json> settings = readers_.readSettings();
  const std::optional<QString> station = readers_.readStation();
  DeliveryIntake next;
  if (enabled_ && autoStation(settings, station)) next = {true, *settings, *station};
  if (apply(std::move(next))) emit changed();
}

bool ZelmoraManager::apply(DeliveryIntake next) {
  switch (intakeChange(intake_, next)) {
    case IntakeChange::none:
      return false;
    case IntakeChange::started:
      logi(kTag, QStringLiteral("Zelmora intake started for station %1").arg(next.station));
      break;
    case IntakeChange::restarted:
      logi(kTag,
           QStringLiteral("Zelmora settings or station changed, intake restarted for station %1").arg(next.station));
      break;
    case IntakeChange::stopped:
      logi(kTag, QStringLiteral("Zelmora intake stopped"));
      break;
  }
  intake_ = std::move(next);
  return true;
}

void ZelmoraManager::dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (socket_) disconnect(socket_, nullptr, this, nullptr);
  apply(DeliveryIntake{});
  disconnect(this, &ZelmoraManager::changed, nullptr, nullptr);
}

}  // namespace kestrio
