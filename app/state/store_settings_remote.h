#pragma once
// The table store_settings as the sync service needs it. Pushes are conditional: a
// row is written only while it still has the revision the station last applied.
#include <QCoro/QCoroTask>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "app/state/setting_envelope.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

enum class RemoteOutcome { ok, failed };
template <typename T>
using RemoteResult = Result<RemoteOutcome, T>;

struct PushAnswer {
  bool applied = false;       // false: the row had moved on; nothing was written
  std::int64_t cloudRev = 0;  // the row's revision after the call
};

class StoreSettingsRemote {
 public:
  virtual ~StoreSettingsRemote() = default;
  // Writes the envelope when the row's revision is baseRev (0: no row yet).
  virtual QCoro::Task<RemoteResult<PushAnswer>> push(SettingEnvelope envelope, std::int64_t baseRev) = 0;
  virtual QCoro::Task<RemoteResult<std::optional<SettingEnvelope>>> fetch(QString storeId, QString key) = 0;
  virtual QCoro::Task<RemoteResult<std::vector<SettingEnvelope>>> fetchMany(QString storeId, QStringList keys) = 0;
  virtual QCoro::Task<RemoteResult<std::map<std::string, std::int64_t>>> fetchAllVersions(QString storeId) = 0;
};

// Over the backend client: the procedure push_store_setting and the table's rows.
class SupabaseStoreSettingsRemote final : public StoreSettingsRemote {
 public:
  explicit SupabaseStoreSettingsRemote(supabase::SupabaseClient* client) : client_(client) {}
  QCoro::Task<RemoteResult<PushAnswer>> push(SettingEnvelope envelope, std::int64_t baseRev) override;
  QCoro::Task<RemoteResult<std::optional<SettingEnvelope>>> fetch(QString storeId, QString key) override;
  QCoro::Task<RemoteResult<std::vector<SettingEnvelope>>> fetchMany(QString storeId, QStringList keys) override;
  QCoro::Task<RemoteResult<std::map<std::string, std::int64_t>>> fetchAllVersions(QString storeId) override;

  // A row (payload, cloud_rev, updated_at, updated_by) as an envelope.
  static Result<bool, SettingEnvelope> envelopeFromRow(const Json& row);

 private:
  supabase::SupabaseClient* client_;
};

}  // namespace kestrio
