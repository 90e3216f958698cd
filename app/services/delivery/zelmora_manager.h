#pragma once
// Runs the Zelmora order intake while it is enabled, the "zelmora" settings exist and
// this station takes Zelmora orders: the station the settings name, or every station
// when they name none.
#include <QPointer>

#include "app/services/delivery/delivery_manager.h"

namespace kestrio {

class ZelmoraWebSocketSession;

class ZelmoraManager : public DeliveryManager {
  Q_OBJECT
 public:
  // `readers.settings` gives the "zelmora" document's data.settings. Disabled until
  // start(); listens to the socket session, which the store owns and closes itself.
  ZelmoraManager(DeliveryReaders readers, ZelmoraWebSocketSession& socket, QObject* parent = nullptr);
  ~ZelmoraManager() override;

  // Once: enables the intake, checks the conditions and notifies.
  void start() override;
  // Stops the intake and drops the listeners; the socket session stays open.
  void dispose() override;

  // The shared feed connection's flag.
  bool isConnected() const;

 private:
  QPointer<ZelmoraWebSocketSession> socket_;
};

}  // namespace kestrio
