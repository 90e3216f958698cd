#pragma once
// Keeps one sync status per settings document of an open store, pushes a document
// when a page asks, pulls when asked or after a realtime settings event, and at store
// start pulls every document the backend holds newer. A document with unpushed local
// changes is never replaced by an automatic pull: it is marked conflict instead.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/state/sync_status.h"

namespace kestrio {

class SettingsDocuments;
class SettingSession;
class StoreSettingsRemote;

namespace supabase {
class SupabaseClient;
}

// One store event of entity type settings: the document key and its new revision.
struct SettingsStoreEvent {
  std::string entityId;
  std::optional<std::int64_t> cloudRev;
};

// What the sync service needs of the store events service.
class SettingsEventSource {
 public:
  using Handler = std::function<void(const SettingsStoreEvent&)>;
  virtual ~SettingsEventSource() = default;
  virtual int addSettingsHandler(Handler handler) = 0;
  virtual void removeSettingsHandler(int handlerId) = 0;
};

class SettingsSyncService : public QObject, public SettingsSyncSink {
  Q_OBJECT
 public:
  SettingsSyncService(QString storeId, SettingsDocuments& documents, std::shared_ptr<StoreSettingsRemote> remote,
                      SettingsEventSource* events);
  ~SettingsSyncService() override;

  static std::unique_ptr<SettingsSyncService> create(SettingsEventSource* events, QString storeId,
                                                     SettingsDocuments& documents, supabase::SupabaseClient* client);

  SyncStatus getStatus(const std::string& key) const;
  void markDirty(const std::string& key) override;

  // Conditional push: `conflict` when another station wrote the row since this one
  // last applied it (the local copy stays as it is).
  QCoro::Task<SyncStatus> pushOne(std::string key);
  // "Keep mine" after a conflict: pushes the local copy over the backend's latest
  // revision (still conditional, so a change made after that read is not lost).
  QCoro::Task<SyncStatus> pushOverLatest(std::string key);
  // Replaces the local document with the backend copy (an explicit user action).
  QCoro::Task<SyncStatus> pullOne(std::string key);
  QCoro::Task<std::map<std::string, SyncStatus>> checkAndPullStale();

  void enableRealtimeSync();
  void disableRealtimeSync();
  void dispose();

  // The settings event handler; public so an events adapter or a test can feed it.
  void handleSettingsEvent(const SettingsStoreEvent& event);
  // How long after an event a clean document is pulled (2 s; tests shorten it).
  void setPullDelayMs(int ms) { pullDelayMs_ = ms; }

 signals:
  void statusChanged(const QString& key);
  // A delayed pull started by an event ended; tests wait on it.
  void autoPullFinished(const QString& key, kestrio::SyncStatus status);

 private:
  void setStatus(const std::string& key, SyncStatus status, bool notify = true);
  QCoro::Task<SyncStatus> pushFrom(std::string key, std::int64_t baseRev);
  bool hasUnpushedChanges(const std::string& key, const SettingSession& session) const;
  QCoro::Task<> delayedPull(std::string key);

  const QString storeId_;
  SettingsDocuments& documents_;
  std::shared_ptr<StoreSettingsRemote> remote_;
  SettingsEventSource* events_;
  std::map<std::string, SyncStatus> status_;
  bool realtime_ = false;
  bool disposed_ = false;
  int handlerId_ = -1;
  int pullDelayMs_ = 2000;
};

}  // namespace kestrio
