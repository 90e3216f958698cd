#pragma once
// Short messages at the bottom of a store screen. Screens get a SnackSink (the store
// shell's snack-bar host) and show messages through showSnack, which applies the
// store's configured duration.
#include <QColor>
#include <QString>
#include <functional>
#include <optional>

namespace kestrio {

class StoreSettingsSession;

struct SnackBar {
  QString message;
  std::optional<QColor> background;  // none: the theme's look
  int durationMs = 2000;
  bool persistent = false;  // stays until dismissed or its action is used
  QString actionLabel;      // empty: no action
  std::function<void()> onAction;
  // Once the bar has gone, however: its action, its close button, its time or a newer bar.
  std::function<void()> onClosed;
};

class SnackSink {
 public:
  virtual ~SnackSink() = default;
  virtual void showSnackBar(SnackBar snack) = 0;
};

struct SnackOptions {
  std::optional<QColor> background;
  std::optional<int> durationMs;
};

// The store's `snackbar_duration` in whole seconds, 2 without a "store" document.
int snackSeconds(const StoreSettingsSession* store);

// Shows nothing when the store's seconds are 0 or less (also with an explicit duration);
// otherwise for the explicit duration, or the store's seconds.
void showSnack(SnackSink& sink, const StoreSettingsSession* store, const QString& message, SnackOptions options = {});

}  // namespace kestrio
