/*
 * Turns a message into a SnackBar for the sink, timed by the store's settings.
 */
#include "app/state/store/snack.h"

#include "app/state/store_settings_session.h"

namespace kestrio {

int snackSeconds(const StoreSettingsSession* store) { return store ? store->get_snackbar_duration() : 2; }

void showSnack(SnackSink& sink, const StoreSettingsSession* store, const QString& message, SnackOptions options) {
  const int seconds = snackSeconds(store);
  if (seconds <= 0) return;
  SnackBar snack;
  snack.message = message;
  snack.background = options.background;
  // An explicit duration is in milliseconds, the store's in seconds: 3 becomes 3000.
  snack.durationMs = options.durationMs.value_or(seconds * 1000);
  sink.showSnackBar(std::move(snack));
}

}  // namespace kestrio
