#pragma once
// The sync state of one settings document, as the settings sync service keeps it.
#include <QString>

namespace kestrio {

enum class SyncStatus { clean, dirty, syncing, stale, conflict, error };

// "SyncStatus.<name>", e.g. "SyncStatus.conflict".
QString syncStatusText(SyncStatus status);

// What a settings session tells the sync service when a save leaves unpushed changes.
class SettingsSyncSink {
 public:
  virtual ~SettingsSyncSink() = default;
  virtual void markDirty(const std::string& key) = 0;
};

}  // namespace kestrio
