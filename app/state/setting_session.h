#pragma once
// One settings document of an open store: the copy last loaded or saved (orig) beside
// the copy being edited (curr), kept in the store's box under the document key.
#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/utils/map_path.h"
#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

class LocalBox;
class SettingsSyncSink;

enum class SettingSaveOutcome { saved, failed };
using SettingSaveResult = Result<SettingSaveOutcome, std::monostate>;

class SettingSession : public QObject {
  Q_OBJECT
 public:
  SettingSession(std::string key, std::shared_ptr<LocalBox> box);
  ~SettingSession() override;

  const std::string& key() const { return key_; }
  const std::shared_ptr<LocalBox>& box() const { return box_; }

  void setSyncService(SettingsSyncSink* sync) { sync_ = sync; }
  SettingsSyncSink* syncService() const { return sync_; }

  // The value at the path, null when the path leads nowhere; [] is the whole document.
  // The reference is the session's own value: read it, do not keep it across edits.
  const Json& curr(const JsonPath& path = {}) const;
  const Json& orig(const JsonPath& path = {}) const;

  bool dirty() const { return dirty_; }
  std::int64_t cloudRev() const { return cloudRev_; }
  bool syncDirty() const { return syncDirty_; }

  // Memory only; each recomputes dirty and notifies.
  void set_curr(const JsonPath& path, Json value);
  void merge_curr(const Json& map);
  void patch_curr(const Json& document);

  // Writes curr to the box and marks the document for sync. A failure is logged once
  // and also announced through saveFailed, for callers that did not wait.
  QCoro::Task<SettingSaveResult> save();
  // set_curr without its notification, then save. Callers may drop the task; the
  // outcome still reaches saveFailed.
  QCoro::Task<SettingSaveResult> set_curr_and_save(JsonPath path, Json value);
  // After a push or pull: takes the revision (when given), clears syncDirty, writes.
  QCoro::Task<SettingSaveResult> saveFromSync(std::optional<std::int64_t> revision);

  // Loads the box value, else the default (written to the box when persist is set).
  QCoro::Task<SettingSaveResult> load(std::optional<Json> defaultDocument, bool persistDefault);

  // The document as it would be stored: curr after before_write. The sync service
  // pushes this form, after prepareWrite.
  Json storedForm() const;
  // Lets the document do its slow shaping off the UI thread before it is written or
  // pushed (the users document hashes secrets here); save and the sync writes call it.
  QCoro::Task<> prepareWrite() { return prepare_write(); }

 signals:
  void changed();
  void saveFailed(const QString& error);

 protected:
  // Shapes a document read from the box or a default before use.
  virtual Json after_load(Json document) { return document; }
  // Shapes curr right before it is written; synchronous, so it must be cheap.
  virtual Json before_write(Json document) const { return document; }
  virtual QCoro::Task<> prepare_write() { co_return; }
  // Replaces a value of curr without a change notification (what prepare_write changes
  // is the same edit in its stored form).
  void replaceCurrQuietly(const JsonPath& path, Json value);

 private:
  Json addMeta(Json document) const;
  void updateDirty();
  SettingSaveResult writeStep();

  const std::string key_;
  std::shared_ptr<LocalBox> box_;
  SettingsSyncSink* sync_ = nullptr;
  Json orig_ = Json::object();
  Json curr_ = Json::object();
  bool dirty_ = false;
  std::int64_t cloudRev_ = 0;
  bool syncDirty_ = false;
};

}  // namespace kestrio
