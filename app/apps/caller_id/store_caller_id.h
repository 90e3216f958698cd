#pragma once
// The caller-ID layer of an open store's shell, and its inputs read from what the store
// provides: the station of its context, the users document and the station's preferences.
#include <functional>
#include <memory>
#include <optional>

#include "app/services/caller_id/caller_id_service.h"
#include "app/shell/store_shell.h"

class QCoreApplication;

namespace kestrio {

class Preferences;
class StoreProviders;

// The caller-ID layer over the store's screens; without a service there is none.
struct StoreCallerId {
  CallerIdService* service = nullptr;                     // the one service of the program
  std::function<bool()> enabled;                          // data.<station>.caller_id of the users document
  std::function<std::optional<QString>()> readSavedPort;  // the "caller_id_port" preference
  std::function<void(const QString& route)> go;           // the router, for the delivery order
};

// The program's one caller-ID service; it stops when the application quits.
std::unique_ptr<CallerIdService> makeAppCallerIdService(QCoreApplication* app, CallerIdService::Options options = {});

// Enabled while data.<station>.caller_id of the users document is true (read at each
// rebuild; nothing provided reads as off); the saved port is "caller_id_port".
StoreCallerId storeCallerId(CallerIdService& service, StoreProviders& providers, Preferences& preferences,
                            std::function<void(const QString& route)> go);

// The shell's layer: the caller-ID overlay over the navigator, whose "Calls" button opens
// the history over the shell. None without a service.
StoreScreenLayer callerIdLayer(StoreCallerId callerId);

}  // namespace kestrio
