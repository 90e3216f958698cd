/*
 * Reads and writes settings rows through the backend client and turns each answer into a
 * RemoteResult. push() calls a stored procedure with a base revision, while the fetches select
 * from the table and pass full rows through envelopeFromRow(). Request errors and answers that
 * cannot be used come back as failed with a message.
 */
#include "app/state/store_settings_remote.h"

#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

template <typename T>
RemoteResult<T> failed(const QString& message) {
  return RemoteResult<T>::failure(RemoteOutcome::failed, message.toStdString());
}
template <typename T>
RemoteResult<T> ok(T value) {
  return RemoteResult<T>::success(RemoteOutcome::ok, std::move(value));
}

// The store id and key are sent as arguments of their own beside the whole envelope, and baseRev
// is the revision the write depends on.
Json pushArgs(const SettingEnvelope& envelope, std::int64_t baseRev) {
  Json args = Json::object();
  args["p_store_id"] = envelope.storeId.toStdString();
  args["p_id"] = envelope.id.toStdString();
  args["p_payload"] = envelope.toServerJson();
  args["p_base_rev"] = baseRev;
  return args;
}

Json keyList(const QStringList& keys) {
  Json list = Json::array();
  for (const QString& key : keys) list.push_back(key.toStdString());
  return list;
}

}  // namespace

// Parses the payload first, then lays the row's own columns over it. A cloud_rev of 7 sets
// cloudRev to 7, whatever the payload gave; a missing one, or one stored as text, leaves the
// parsed value alone. A row without a payload passes a null document to fromJson(), whose failure,
// if any, is returned unchanged.
Result<bool, SettingEnvelope> SupabaseStoreSettingsRemote::envelopeFromRow(const Json& row) {
  auto parsed = SettingEnvelope::fromJson(row.is_object() && row.contains("payload") ? row["payload"] : Json());
  if (!parsed.ok()) return parsed;
  SettingEnvelope e = parsed.value();
  if (row.contains("cloud_rev") && row["cloud_rev"].is_number_integer())
    e.cloudRev = row["cloud_rev"].get<std::int64_t>();
  if (row.contains("updated_at") && !row["updated_at"].is_null()) e.updatedAt = parseIsoTime(row["updated_at"]);
  if (row.contains("updated_by") && row["updated_by"].is_string()) {
    e.updatedBy = QString::fromStdString(row["updated_by"].get<std::string>());
  }
  return Result<bool, SettingEnvelope>::success(true, std::move(e));
}

QCoro::Task<RemoteResult<PushAnswer>> SupabaseStoreSettingsRemote::push(SettingEnvelope envelope,
                                                                        std::int64_t baseRev) {
  auto response = co_await client_->rpc("push_store_setting", pushArgs(envelope, baseRev)).execute();
  if (!response.ok()) co_return failed<PushAnswer>(response.error().toString());
  const Json& data = response.value().data;
  // Without a boolean "applied" nobody can tell whether the row was written, so this is a failure
  // and not a refused push.
  if (!data.is_object() || !data.contains("applied") || !data["applied"].is_boolean()) {
    co_return failed<PushAnswer>("unexpected answer from push_store_setting");
  }
  // A refused push is still an ok result with applied false; callers must look at both.
  PushAnswer answer;
  answer.applied = data["applied"].get<bool>();
  // Without an integer revision in the answer, the envelope's own is reported: 5 if it carried 5,
  // and 0 if it carried none.
  answer.cloudRev = data.contains("cloud_rev") && data["cloud_rev"].is_number_integer()
                        ? data["cloud_rev"].get<std::int64_t>()
                        : envelope.cloudRev.value_or(0);
  co_return ok(answer);
}

QCoro::Task<RemoteResult<std::optional<SettingEnvelope>>> SupabaseStoreSettingsRemote::fetch(QString storeId,
                                                                                             QString key) {
  using T = std::optional<SettingEnvelope>;
  auto response = co_await client_->from("store_settings")
                      .select("payload,cloud_rev,updated_at,updated_by")
                      .eq("store_id", storeId.toStdString())
                      .eq("id", key.toStdString())
                      .maybeSingle()
                      .execute();
  if (!response.ok()) co_return failed<T>(response.error().toString());
  const Json& row = response.value().data;
  // No row is an ordinary answer: success with an empty optional, so a caller can tell a setting
  // that is not stored from a request that failed.
  if (row.is_null()) co_return ok<T>(std::nullopt);
  auto envelope = envelopeFromRow(row);
  if (!envelope.ok()) co_return failed<T>(QString::fromStdString(envelope.message()));
  co_return ok<T>(envelope.value());
}

QCoro::Task<RemoteResult<std::vector<SettingEnvelope>>> SupabaseStoreSettingsRemote::fetchMany(QString storeId,
                                                                                               QStringList keys) {
  using T = std::vector<SettingEnvelope>;
  // No keys need no request, so this succeeds even without a connection.
  if (keys.isEmpty()) co_return ok<T>(T());
  auto response = co_await client_->from("store_settings")
                      .select("id,payload,cloud_rev,updated_at,updated_by")
                      .eq("store_id", storeId.toStdString())
                      .in("id", keyList(keys))
                      .execute();
  if (!response.ok()) co_return failed<T>(response.error().toString());
  T out;
  for (const Json& row : response.value().data) {
    auto envelope = envelopeFromRow(row);
    // One unreadable row fails the whole batch, so a partial list is not mistaken for a full one.
    // Keys that have no row are simply absent: three keys with two rows give two envelopes.
    if (!envelope.ok()) co_return failed<T>(QString::fromStdString(envelope.message()));
    out.push_back(envelope.value());
  }
  co_return ok<T>(std::move(out));
}

QCoro::Task<RemoteResult<std::map<std::string, std::int64_t>>> SupabaseStoreSettingsRemote::fetchAllVersions(
    QString storeId) {
  using T = std::map<std::string, std::int64_t>;
  auto response =
      co_await client_->from("store_settings").select("id,cloud_rev").eq("store_id", storeId.toStdString()).execute();
  if (!response.ok()) co_return failed<T>(response.error().toString());
  T out;
  for (const Json& row : response.value().data) {
    // Unlike in fetchMany(), an unusable row is skipped here and the others still count.
    if (!row.contains("id") || !row["id"].is_string()) continue;
    // A row without an integer revision is listed as 0, the same number push() takes as the base
    // for a row that does not exist yet.
    out[row["id"].get<std::string>()] =
        row.contains("cloud_rev") && row["cloud_rev"].is_number_integer() ? row["cloud_rev"].get<std::int64_t>() : 0;
  }
  co_return ok<T>(std::move(out));
}

}  // namespace kestrio
