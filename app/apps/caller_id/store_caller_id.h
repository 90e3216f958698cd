#pragma once
// The caller-ID inputs of an open store's shell, read from what the store provides:
// the station of its context, the users document and the station's preferences.
#include <memory>

#include "app/services/caller_id/caller_id_service.h"
#include "app/shell/store_shell.h"

class QCoreApplication;

namespace kestrio {

class Preferences;
class StoreProviders;

// The program's one caller-ID service; it stops when the application quits.
std::unique_ptr<CallerIdService> makeAppCallerIdService(QCoreApplication* app, CallerIdService::Options options = {});

// Enabled while data.<station>.caller_id of the users document is true (read at each
// rebuild; nothing provided reads as off); the saved port is "caller_id_port".
StoreCallerId storeCallerId(CallerIdService& service, StoreProviders& providers, Preferences& preferences,
                            std::function<void(const QString& route)> go);

}  // namespace kestrio
