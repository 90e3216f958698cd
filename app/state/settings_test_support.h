#pragma once
// A temporary storage root and box for settings tests, and a sync sink that records.
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/storage_paths.h"
#include "app/state/sync_status.h"

namespace kestrio {

class RecordingSyncSink : public SettingsSyncSink {
 public:
  void markDirty(const std::string& key) override { marked.push_back(key); }
  std::vector<std::string> marked;
};

class TempStore {
 public:
  TempStore() { useStorageRoot(dir_.path()); }
  ~TempStore() { useStorageRoot({}); }
  std::shared_ptr<LocalBox> box(const QString& name = "store_t") { return kestrio::box(name); }
  // Drops open handles so the next box() reads the file again.
  void reopen() { useStorageRoot(dir_.path()); }

 private:
  QTemporaryDir dir_;
};

}  // namespace kestrio
