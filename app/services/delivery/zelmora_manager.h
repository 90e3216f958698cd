#pragma once
// Runs the Zelmora order intake while it is enabled, the "zelmora" settings exist and
// this station takes Zelmora orders: the station the settings name, or every station
// when they name none.
#include <QObject>
#include <QPointer>

#include "app/services/delivery/delivery_intake.h"
#include "app/state/store/store_parts.h"

namespace kestrio {

class ZelmoraWebSocketSession;

class ZelmoraManager : public QObject, public StoreServicePart {
  Q_OBJECT
 public:
  // `readers.settings` gives the "zelmora" document's data.settings. Disabled until
  // start(); listens to the socket session, which the store owns and closes itself.
  ZelmoraManager(DeliveryReaders readers, ZelmoraWebSocketSession& socket, QObject* parent = nullptr);
  ~ZelmoraManager() override;

  // Once: enables the intake, checks the conditions and notifies.
  void start() override;
  // Re-reads settings and station and starts, restarts or stops the intake.
  void checkNow() override;
  // Stops the intake and drops the listeners; the socket session stays open.
  void dispose() override;

  // False without settings or without a station id.
  bool isAutoStation() const;
  // The shared feed connection's flag.
  bool isConnected() const;
  bool isEnabled() const { return enabled_; }
  const DeliveryIntake& intake() const { return intake_; }

 signals:
  void changed();

 private:
  bool apply(DeliveryIntake next);

  DeliveryReaders readers_;
  QPointer<ZelmoraWebSocketSession> socket_;
  bool enabled_ = false;
  bool disposed_ = false;
  DeliveryIntake intake_;
};

}  // namespace kestrio
