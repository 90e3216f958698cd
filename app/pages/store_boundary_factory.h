#pragma once
// The store boundary the program's store routes open: the store session over the given
// parts, a shell framed with the store's look and access check, the store's own snack
// bar and the real parts' objects provided to the screens.
#include "app/pages/app_router.h"
#include "app/store/store_session.h"

namespace kestrio {

class CallerIdService;
class OneTimeCodeClient;

struct StoreBoundaryWiring {
  // Each must outlive the boundaries the factory makes.
  StorePartsFactory& parts;
  StoreBackend& backend;
  Clock& clock;
  TimerFactory& timers;
  StationSessionService* lastStore = nullptr;  // none: the store is not remembered
  OneTimeCodeClient* otp = nullptr;            // none: the PIN pad has no one-time-code fallback
  CallerIdService* callerId = nullptr;         // none: the shell shows no caller-ID banner
  StoreSession::BoxOpener openBox;             // none: the station's box store
  std::function<QString()> location;           // the router's current location
  std::function<void(const QString&)> go;
  // A location over the current one, which the router's back returns to (an incoming
  // call's order); none: go.
  std::function<void(const QString&)> push;
};

StoreBoundaryFactory makeStoreBoundaryFactory(StoreBoundaryWiring wiring);

}  // namespace kestrio
