/*
 * Moves settings documents between their local sessions and the backend rows, comparing revision
 * numbers to tell which side is newer. Both push methods end in pushFrom and differ in the base
 * revision they give it, which decides whether the backend accepts the write. Realtime events
 * enter through handleSettingsEvent, which either marks a conflict or starts a delayed pull. The
 * status map ties these paths together: a delayed pull goes ahead only if its document is still
 * stale when the wait ends.
 */
#include "app/state/settings_sync_service.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

#include "app/state/settings_documents.h"
#include "app/state/store_settings_remote.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = "SettingsSyncService";

QString q(const std::string& text) { return QString::fromStdString(text); }

// A document that is not an object is sent as an empty one. The base revision is not part of the
// envelope; push takes it separately.
SettingEnvelope envelopeFor(const QString& storeId, const std::string& key, const Json& document) {
  SettingEnvelope e;
  e.storeId = storeId;
  e.id = q(key);
  e.ts = QDateTime::currentDateTimeUtc();
  e.data = document.is_object() ? document : Json::object();
  return e;
}

bool nonEmptyMap(const Json& value) { return value.is_object() && !value.empty(); }

}  // namespace

SettingsSyncService::SettingsSyncService(QString storeId, SettingsDocuments& documents,
                                         std::shared_ptr<StoreSettingsRemote> remote, SettingsEventSource* events)
    : storeId_(std::move(storeId)), documents_(documents), remote_(std::move(remote)), events_(events) {}

// The event source must still be alive here if realtime sync is on, since the handler is removed
// through it.
SettingsSyncService::~SettingsSyncService() { disableRealtimeSync(); }

std::unique_ptr<SettingsSyncService> SettingsSyncService::create(SettingsEventSource* events, QString storeId,
                                                                 SettingsDocuments& documents,
                                                                 supabase::SupabaseClient* client) {
  return std::make_unique<SettingsSyncService>(std::move(storeId), documents,
                                               std::make_shared<SupabaseStoreSettingsRemote>(client), events);
}

// A key without an entry reads as clean, so this alone does not prove a document was synced;
// hasUnpushedChanges asks the session as well.
SyncStatus SettingsSyncService::getStatus(const std::string& key) const {
  auto it = status_.find(key);
  return it == status_.end() ? SyncStatus::clean : it->second;
}

// With notify off the caller has to signal the change itself, as checkAndPullStale does once for
// its whole pull. After dispose the status is still recorded but not announced.
void SettingsSyncService::setStatus(const std::string& key, SyncStatus status, bool notify) {
  status_[key] = status;
  if (notify && !disposed_) emit statusChanged(q(key));
}

// Repeated saves of a dirty document emit nothing more. A stale document turned dirty here is what
// delayedPull looks for after its wait.
void SettingsSyncService::markDirty(const std::string& key) {
  if (getStatus(key) == SyncStatus::dirty) return;
  setStatus(key, SyncStatus::dirty);
}

// The session's own flags matter because status_ may hold something else: after a refused push it
// says conflict, while syncDirty() is still true.
bool SettingsSyncService::hasUnpushedChanges(const std::string& key, const SettingSession& session) const {
  // Edits still open on a page count too: a pull would replace them unseen.
  return getStatus(key) == SyncStatus::dirty || session.syncDirty() || session.dirty();
}

// The base is the revision this station last applied, so a row it has not seen is refused: local 0
// against a row at 1 ends in conflict. The key is taken by value because a reference could dangle
// once the coroutine suspends.
QCoro::Task<SyncStatus> SettingsSyncService::pushOne(std::string key) {
  SettingSession* session = documents_.session(key);
  if (!session) co_return SyncStatus::error;
  setStatus(key, SyncStatus::syncing);
  co_return co_await pushFrom(key, session->cloudRev());
}

QCoro::Task<SyncStatus> SettingsSyncService::pushOverLatest(std::string key) {
  if (!documents_.session(key)) co_return SyncStatus::error;
  setStatus(key, SyncStatus::syncing);
  auto latest = co_await remote_->fetch(storeId_, q(key));
  if (!latest.ok()) {
    loge(kTag, "Error syncing " + q(key) + ": " + q(latest.message()));
    setStatus(key, SyncStatus::error);
    co_return SyncStatus::error;
  }
  // No row, or a row without a revision, counts as 0, the base of a first push. With local 3 and
  // backend 5 the push goes from 5; if the row reaches 6 in between, it still ends in conflict.
  const std::int64_t baseRev = latest.value() ? latest.value()->cloudRev.value_or(0) : 0;
  co_return co_await pushFrom(key, baseRev);
}

QCoro::Task<SyncStatus> SettingsSyncService::pushFrom(std::string key, std::int64_t baseRev) {
  SettingSession* session = documents_.session(key);
  if (session) {
    // Secrets are hashed off the UI thread before the stored form is taken.
    co_await session->prepareWrite();
    // Looked up again because the pointer was taken before a suspension.
    session = documents_.session(key);
  }
  if (!session) {
    setStatus(key, SyncStatus::error);
    co_return SyncStatus::error;
  }
  auto answer = co_await remote_->push(envelopeFor(storeId_, key, session->storedForm()), baseRev);
  if (!answer.ok()) {
    loge(kTag, "Error syncing " + q(key) + ": " + q(answer.message()));
    setStatus(key, SyncStatus::error);
    co_return SyncStatus::error;
  }
  if (!answer->applied) {
    // Another station wrote the row since this one last applied it; overwriting would
    // lose that change unseen, so the local copy waits for a decision.
    logw(kTag, "Conflict pushing " + q(key), QString("cloud_rev=%1, local=%2").arg(answer->cloudRev).arg(baseRev));
    setStatus(key, SyncStatus::conflict);
    co_return SyncStatus::conflict;
  }
  // Stores the new revision with the document; without it the next push would start from the old
  // base and be refused as a conflict.
  SettingSaveResult saved = co_await session->saveFromSync(answer->cloudRev);
  if (!saved.ok()) {
    loge(kTag, "Error syncing " + q(key) + ": " + q(saved.message()));
    setStatus(key, SyncStatus::error);
    co_return SyncStatus::error;
  }
  setStatus(key, SyncStatus::clean);
  co_return SyncStatus::clean;
}

// Does not check for local changes, so an automatic caller must do that first, as delayedPull
// does.
QCoro::Task<SyncStatus> SettingsSyncService::pullOne(std::string key) {
  setStatus(key, SyncStatus::syncing);
  auto fetched = co_await remote_->fetch(storeId_, q(key));
  if (!fetched.ok()) {
    loge(kTag, "Error pulling " + q(key) + ": " + q(fetched.message()));
    setStatus(key, SyncStatus::error);
    co_return SyncStatus::error;
  }
  SettingSession* session = documents_.session(key);
  // A missing row or an empty document must not blank the local copy, so nothing is patched then.
  if (session && fetched.value() && !fetched.value()->data.empty()) {
    try {
      session->patch_curr(fetched.value()->data);
    } catch (const std::exception& e) {
      loge(kTag, "Error pulling " + q(key) + ": " + QString::fromUtf8(e.what()));
      setStatus(key, SyncStatus::error);
      co_return SyncStatus::error;
    }
    SettingSaveResult saved = co_await session->saveFromSync(fetched.value()->cloudRev);
    if (!saved.ok()) {
      loge(kTag, "Error pulling " + q(key) + ": " + q(saved.message()));
      setStatus(key, SyncStatus::error);
      co_return SyncStatus::error;
    }
  }
  setStatus(key, SyncStatus::clean);
  co_return SyncStatus::clean;
}

// Compares revisions first and fetches only the documents that are behind. Those with unpushed
// changes are reported dirty and left alone.
QCoro::Task<std::map<std::string, SyncStatus>> SettingsSyncService::checkAndPullStale() {
  std::map<std::string, SyncStatus> result;
  auto versions = co_await remote_->fetchAllVersions(storeId_);
  if (!versions.ok()) {
    loge(kTag, "Error in checkAndPullStale: " + q(versions.message()));
    for (SettingSession* s : documents_.all()) result.emplace(s->key(), SyncStatus::error);
    co_return result;
  }
  QStringList stale;
  for (SettingSession* s : documents_.all()) {
    const std::string& key = s->key();
    if (hasUnpushedChanges(key, *s)) {
      logd(kTag, "Skipping " + q(key) + ": local has unpushed changes");
      setStatus(key, SyncStatus::dirty, false);
      result[key] = SyncStatus::dirty;
      continue;
    }
    auto it = versions.value().find(key);
    // A document the backend lacks counts as revision 0, so it is never behind: local 0 is not
    // below 0, while local 2 against 3 is stale.
    const std::int64_t server = it == versions.value().end() ? 0 : it->second;
    if (s->cloudRev() < server) {
      stale.append(q(key));
      logd(kTag, QString("Stale: %1 (server rev %2 > local rev %3)").arg(q(key)).arg(server).arg(s->cloudRev()));
    } else {
      result[key] = SyncStatus::clean;
    }
  }
  if (stale.isEmpty()) {
    logd(kTag, "All settings are up to date");
    co_return result;
  }
  logd(kTag, QString("Pulling %1 stale settings: [%2]").arg(stale.size()).arg(stale.join(", ")));
  auto envelopes = co_await remote_->fetchMany(storeId_, stale);
  if (!envelopes.ok()) {
    loge(kTag, "Error in checkAndPullStale: " + q(envelopes.message()));
    // emplace keeps the answers already found, so only the stale keys turn into errors.
    for (SettingSession* s : documents_.all()) result.emplace(s->key(), SyncStatus::error);
    co_return result;
  }
  for (const SettingEnvelope& envelope : envelopes.value()) {
    const std::string key = envelope.id.toStdString();
    SettingSession* session = documents_.session(key);
    // Only keys the stale list asked for; a session saved meanwhile keeps its copy.
    if (!stale.contains(envelope.id) || !session || hasUnpushedChanges(key, *session)) continue;
    if (!envelope.data.empty()) {
      try {
        session->patch_curr(envelope.data);
      } catch (const std::exception& e) {
        loge(kTag, "Error updating " + q(key) + ": " + QString::fromUtf8(e.what()));
        result[key] = SyncStatus::error;
        continue;
      }
      SettingSaveResult saved = co_await session->saveFromSync(envelope.cloudRev);
      if (!saved.ok()) {
        loge(kTag, "Error updating " + q(key) + ": " + q(saved.message()));
        result[key] = SyncStatus::error;
        continue;
      }
    }
    result[key] = SyncStatus::clean;
    setStatus(key, SyncStatus::clean, false);
  }
  // The empty key stands for many documents at once, as the loop above updated them silently.
  if (!disposed_) emit statusChanged(QString());
  co_return result;
}

void SettingsSyncService::handleSettingsEvent(const SettingsStoreEvent& event) {
  if (disposed_ || !event.cloudRev) return;
  const std::string& key = event.entityId;
  const std::int64_t revision = *event.cloudRev;
  logd(kTag, QString("Settings event received: %1 (cloud_rev=%2)").arg(q(key)).arg(revision));
  SettingSession* session = documents_.session(key);
  if (!session) return;
  // Revision 0 with data means the local copy was never matched to a backend row, so neither side
  // is known to include the other. Seeded data meeting revision 1 ends here; an empty document
  // goes on to the normal pull.
  if (session->cloudRev() == 0 && revision > 0 && nonEmptyMap(session->curr({"data"}))) {
    logd(kTag, "Local has unsynced data, server has new data. Marking as conflict for " + q(key));
    setStatus(key, SyncStatus::conflict);
    return;
  }
  // Also drops the echo of this station's own push once saveFromSync has recorded its revision.
  if (session->cloudRev() >= revision) return;
  if (!hasUnpushedChanges(key, *session)) {
    logd(kTag, "Auto-pulling " + q(key) + " from cloud (cloud is newer)");
    setStatus(key, SyncStatus::stale);
    // Not awaited: the task runs on by itself. Stale has to be set before it, since delayedPull
    // gives up on another status.
    delayedPull(key);
  } else {
    logd(kTag, QString("Conflict detected for %1: local is dirty, cloud_rev=%2 > local=%3")
                   .arg(q(key))
                   .arg(revision)
                   .arg(session->cloudRev()));
    setStatus(key, SyncStatus::conflict);
  }
}

QCoro::Task<> SettingsSyncService::delayedPull(std::string key) {
  QPointer<SettingsSyncService> self(this);
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(pullDelayMs_);
  co_await timer;
  // The service may have been deleted during the wait, so self is tested before any member is
  // read.
  if (!self || disposed_) co_return;
  SettingSession* session = documents_.session(key);
  // A save or an edit during the wait makes the document the station's own again, against
  // a newer backend copy: a conflict, which the save alone would have shown as dirty.
  const SyncStatus now = getStatus(key);
  if ((now == SyncStatus::stale || now == SyncStatus::dirty) && session && (session->syncDirty() || session->dirty())) {
    setStatus(key, SyncStatus::conflict);
    co_return;
  }
  // Another push or pull has taken over. Two quick events also end here: the first pull fetches
  // the latest row and sets clean, so the second finds nothing to do.
  if (now != SyncStatus::stale) co_return;
  const SyncStatus status = co_await pullOne(key);
  if (self) emit autoPullFinished(q(key), status);
}

void SettingsSyncService::enableRealtimeSync() {
  // A second call must not register a second handler, as only one id is kept for removal.
  if (realtime_ || !events_) return;
  realtime_ = true;
  QPointer<SettingsSyncService> self(this);
  handlerId_ = events_->addSettingsHandler([self](const SettingsStoreEvent& event) {
    if (self) self->handleSettingsEvent(event);
  });
  logd(kTag, "Settings realtime sync enabled for store: " + storeId_);
}

void SettingsSyncService::disableRealtimeSync() {
  if (!realtime_) return;
  realtime_ = false;
  if (events_) events_->removeSettingsHandler(handlerId_);
  handlerId_ = -1;
  logd(kTag, "Realtime sync disabled for store: " + storeId_);
}

// Final, as nothing here clears the flag: later events are ignored, and a delayed pull still
// waiting ends without fetching.
void SettingsSyncService::dispose() {
  disableRealtimeSync();
  disposed_ = true;
}

}  // namespace kestrio
