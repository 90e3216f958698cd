#include "app/services/delivery/zelmora_manager.h"

#include "app/services/delivery/zelmora_web_socket_session.h"

namespace kestrio {
namespace {

// Never without settings or a station id; then the station the settings name, or every
// station when they name none.
bool autoStation(const std::optional<Json>& settings, const std::optional<QString>& station) {
  if (!settings || !station) return false;
  const std::optional<QString> named = settingsStation(settings);
  return !named || *named == *station;
}

}  // namespace

ZelmoraManager::ZelmoraManager(DeliveryReaders readers, ZelmoraWebSocketSession& socket, QObject* parent)
    : DeliveryManager({QStringLiteral("ZelmoraManager"), QStringLiteral("Zelmora"), QStringLiteral("Zelmora ")},
                      autoStation, std::move(readers), parent),
      socket_(&socket) {
  // The connection flag is part of what this manager shows.
  connect(&socket, &ZelmoraWebSocketSession::changed, this, &ZelmoraManager::changed);
}

ZelmoraManager::~ZelmoraManager() { dispose(); }

bool ZelmoraManager::isConnected() const { return socket_ && socket_->isConnected(); }

void ZelmoraManager::start() {
  if (!enable()) return;
  checkNow();
  emit changed();
}

void ZelmoraManager::dispose() {
  if (isDisposed()) return;
  if (socket_) disconnect(socket_, nullptr, this, nullptr);
  disposeIntake();
  disconnect(this, &ZelmoraManager::changed, nullptr, nullptr);
}

}  // namespace kestrio
