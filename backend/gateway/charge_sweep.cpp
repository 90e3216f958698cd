/*
 * Runs the sweep as one SQL function call, driven by a timer that belongs to the parent object, so
 * destroying the parent ends it; gw is held by reference and must outlive that.
 */
#include "backend/gateway/charge_sweep.h"

#include <QTimer>
#include <cstdio>

namespace kestrio::gateway {

int sweepUnplacedCharges(Gateway& gw) {
  PgError err;
  PgConn* conn = gw.connection(&err);
  PgResult r;
  if (!conn || !conn->exec("SELECT app_public.sweep_unplaced_guest_charges()", {}, &r, &err) || r.rows() != 1) {
    std::fprintf(stderr, "kestrio-backend: the sweep of unplaced guest charges failed: %s\n", err.message.c_str());
    return -1;
  }
  return std::stoi(r.text(0, 0));
}

void startChargeSweep(Gateway& gw, QObject* parent, int intervalMs) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(QStringLiteral("kestrio_charge_sweep"));
  QObject::connect(timer, &QTimer::timeout, parent, [&gw] { sweepUnplacedCharges(gw); });
  timer->start(intervalMs);
  // The repeating timer first fires after a whole interval, so this one runs a sweep as soon as
  // the event loop is reached.
  QTimer::singleShot(0, parent, [&gw] { sweepUnplacedCharges(gw); });
}

}  // namespace kestrio::gateway
