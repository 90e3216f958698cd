/*
 * Keeps the edited and the last stored copy of a document in step with the box. Edits rebuild
 * curr_, recompute dirty_ and signal. Both kinds of save wait for the prepare hook, set the sync
 * flag and then run writeStep, where orig_ catches up once the box has accepted the value. The
 * revision and sync flag live in members and join the document only in its boxed form, so load
 * takes them out again.
 */
#include "app/state/setting_session.h"

#include <QDateTime>
#include <QPointer>

#include "app/platform/local_box.h"
#include "app/state/sync_status.h"
#include "app/utils/json_utils.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kSettingSessionTag = "SettingSession";

// Static because curr() and orig() hand out references; a temporary null would dangle.
const Json& nullJson() {
  static const Json null;
  return null;
}

const Json& at(const Json& root, const JsonPath& path) {
  const Json* found = findIn(root, path);
  return found ? *found : nullJson();
}

SettingSaveResult saved() { return SettingSaveResult::success(SettingSaveOutcome::saved, {}); }
SettingSaveResult failed(const std::string& message) { return SettingSaveResult::failure(SettingSaveOutcome::failed, message); }

}  // namespace

QString syncStatusText(SyncStatus status) {
  switch (status) {
    case SyncStatus::clean:
      return "SyncStatus.clean";
    case SyncStatus::dirty:
      return "SyncStatus.dirty";
    case SyncStatus::syncing:
      return "SyncStatus.syncing";
    case SyncStatus::stale:
      return "SyncStatus.stale";
    case SyncStatus::conflict:
      return "SyncStatus.conflict";
    case SyncStatus::error:
      return "SyncStatus.error";
  }
  return "SyncStatus.clean";
}

SettingSession::SettingSession(std::string key, std::shared_ptr<LocalBox> box)
    : key_(std::move(key)), box_(std::move(box)) {}

SettingSession::~SettingSession() = default;

const Json& SettingSession::curr(const JsonPath& path) const { return at(curr_, path); }
const Json& SettingSession::orig(const JsonPath& path) const { return at(orig_, path); }

// Compares by value, so changing 5 to 6 and back to 5 leaves the document not dirty.
void SettingSession::updateDirty() { dirty_ = !deepEquals(orig_, curr_); }

void SettingSession::set_curr(const JsonPath& path, Json value) {
  curr_ = setIn(curr_, path, std::move(value));
  updateDirty();
  emit changed();
}

void SettingSession::merge_curr(const Json& map) {
  curr_ = deepMerge(curr_, map);
  updateDirty();
  emit changed();
}

// Replaces the whole document instead of merging: keys absent from the argument are gone from
// curr_. Passing orig() drops the unsaved edits.
void SettingSession::patch_curr(const Json& document) {
  curr_ = deepClone(document);
  updateDirty();
  emit changed();
}

// Fills in absent keys only. A key that holds null counts as present, so a null "data" stays null.
Json SettingSession::addMeta(Json document) const {
  if (!document.is_object()) document = Json::object();
  if (!document.contains("id")) document["id"] = key_;
  if (!document.contains("tb")) document["tb"] = "settings";
  if (!document.contains("version")) document["version"] = -1;
  if (!document.contains("ts")) {
    document["ts"] = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
  }
  if (!document.contains("data")) document["data"] = Json::object();
  return document;
}

Json SettingSession::storedForm() const { return before_write(deepClone(curr_)); }

// A failure returns before orig_, curr_ or dirty_ is touched. Nothing here suspends, so no edit
// can slip in between taking the stored form and making it orig_.
SettingSaveResult SettingSession::writeStep() {
  Json written;
  try {
    written = storedForm();
  } catch (const std::exception& e) {
    return failed(e.what());
  }
  // The bookkeeping keys go on a copy. In written they would end up in orig_, and the document
  // would look dirty right after a save.
  Json stored = written;
  stored["cloud_rev"] = cloudRev_;
  stored["sync_dirty"] = syncDirty_;
  StorageResult put = box_->putSync(key_, stored);
  if (!put.ok()) return failed(put.message());
  // What the hook changed (hashed secrets) replaces the edited values too, so a clear
  // value never stays in memory as "unsaved".
  if (!deepEquals(written, curr_)) curr_ = written;
  orig_ = std::move(written);
  updateDirty();
  return saved();
}

void SettingSession::replaceCurrQuietly(const JsonPath& path, Json value) {
  curr_ = setIn(curr_, path, std::move(value));
  updateDirty();
}

QCoro::Task<SettingSaveResult> SettingSession::save() {
  // The session may be destroyed while the hook is suspended. The guard then reads null, and no
  // member may be touched.
  QPointer<SettingSession> self(this);
  co_await prepare_write();
  if (!self) co_return failed("The document was closed");
  // Set before writeStep, which stores the flag along with the document.
  syncDirty_ = true;
  SettingSaveResult result = writeStep();
  if (!result.ok()) {
    loge(kSettingSessionTag, "Save of " + QString::fromStdString(key_) + " failed", QString::fromStdString(result.message()));
    emit saveFailed(QString::fromStdString(result.message()));
    co_return result;
  }
  if (sync_) sync_->markDirty(key_);
  emit changed();
  co_return result;
}

QCoro::Task<SettingSaveResult> SettingSession::set_curr_and_save(JsonPath path, Json value) {
  curr_ = setIn(curr_, path, std::move(value));
  co_return co_await save();
}

QCoro::Task<SettingSaveResult> SettingSession::saveFromSync(std::optional<std::int64_t> revision) {
  QPointer<SettingSession> self(this);
  co_await prepare_write();
  if (!self) co_return failed("The document was closed");
  if (revision) cloudRev_ = *revision;
  syncDirty_ = false;
  // Unlike save, a failure here emits no saveFailed and a success does not call markDirty, so the
  // caller has to look at the result.
  SettingSaveResult result = writeStep();
  if (!result.ok()) {
    loge(kSettingSessionTag, "Sync write of " + QString::fromStdString(key_) + " failed", QString::fromStdString(result.message()));
    co_return result;
  }
  emit changed();
  co_return result;
}

QCoro::Task<SettingSaveResult> SettingSession::load(std::optional<Json> defaultDocument, bool persistDefault) {
  std::optional<Json> stored = box_->get(key_);
  if (stored && stored->is_object()) {
    Json copy = *stored;
    // Values of the wrong kind read as 0 and false: a text "true" does not set the flag.
    const Json rev = copy.contains("cloud_rev") ? copy["cloud_rev"] : Json();
    copy.erase("cloud_rev");
    cloudRev_ = rev.is_number_integer() ? rev.get<std::int64_t>() : 0;
    const bool flag = copy.contains("sync_dirty") && copy["sync_dirty"].is_boolean() && copy["sync_dirty"].get<bool>();
    copy.erase("sync_dirty");
    syncDirty_ = flag;
    Json document = addMeta(after_load(std::move(copy)));
    // Both copies take the shaped document, so what after_load changed does not count as an edit.
    orig_ = deepClone(document);
    curr_ = std::move(document);
    dirty_ = false;
    emit changed();
    co_return saved();
  }
  bool mayPersist = persistDefault;
  SettingSaveResult result = saved();
  if (stored) {
    // A value that parses but is no document (a list, a text) is kept under another key
    // before anything can replace it.
    std::string aside;
    // Takes the first free number: with workflow.damaged.1 present, the value goes to
    // workflow.damaged.2.
    for (int n = 1;; ++n) {
      aside = key_ + ".damaged." + std::to_string(n);
      if (!box_->contains(aside)) break;
    }
    // Copy first, remove second: if the removal fails the value exists twice, while the other
    // order could lose it.
    StorageResult put = box_->putSync(aside, *stored);
    if (put.ok()) put = box_->removeSync(key_);
    if (put.ok()) {
      logw(kSettingSessionTag, "Stored value of " + QString::fromStdString(key_) + " is not a document",
           "kept as " + QString::fromStdString(aside));
    } else {
      loge(kSettingSessionTag, "Setting aside the stored value of " + QString::fromStdString(key_) + " failed",
           QString::fromStdString(put.message()));
      // The default is still used in memory, but it must not overwrite a value that could not be
      // moved away.
      mayPersist = false;
      result = failed(put.message());
    }
  }
  if (!defaultDocument) co_return result;
  cloudRev_ = 0;
  Json document = addMeta(after_load(deepClone(*defaultDocument)));
  orig_ = deepClone(document);
  curr_ = std::move(document);
  dirty_ = false;
  if (mayPersist) {
    // sync_dirty is left out and reads as false on the next load, so an unedited default is not
    // pending for sync.
    Json persisted = deepClone(curr_);
    persisted["cloud_rev"] = 0;
    StorageResult put = box_->putSync(key_, persisted);
    if (!put.ok()) {
      loge(kSettingSessionTag, "Writing the default of " + QString::fromStdString(key_) + " failed",
           QString::fromStdString(put.message()));
      result = failed(put.message());
    }
  }
  emit changed();
  co_return result;
}

}  // namespace kestrio
