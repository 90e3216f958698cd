#pragma once
// The backend's sweep of guest card charges that no order took: every minute, each
// approved order charge older than 15 minutes and not taken becomes a refund notice for
// its store, so a guest page that died between the charge and the order still reaches
// the store.
#include <QObject>

#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

// Runs one sweep now and then every `intervalMs` on the calling thread's event loop,
// for as long as `parent` lives. A failed sweep is logged and tried again next time.
void startChargeSweep(Gateway& gw, QObject* parent, int intervalMs = 60000);

// One sweep: how many charges became notices, or -1 when the database did not answer.
int sweepUnplacedCharges(Gateway& gw);

}  // namespace kestrio::gateway
