/*
 * Turns each call into a single request on the given Supabase client: reading, publishing and
 * withdrawing work on the store_shares table by source_store_id, and another store's payload comes
 * from the database function fetch_store_share. Service errors pass through storeShareFail() and
 * leave as exceptions, while an absent row or a null payload becomes an empty optional. The remote
 * holds a plain reference, so the client must outlive it and its running calls.
 */
#include "app/apps/admin/store_share/store_share_remote.h"

#include <QDateTime>
#include <stdexcept>

#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

// An empty message is replaced by the error's full text, so a caller that shows what() has
// something to show.
[[noreturn]] void storeShareFail(const supabase::SupabaseError& error) {
  throw std::runtime_error(error.message.isEmpty() ? error.toString().toStdString() : error.message.toStdString());
}

class SupabaseStoreShareRemote final : public StoreShareRemote {
 public:
  explicit SupabaseStoreShareRemote(supabase::SupabaseClient& client) : client_(client) {}

  QCoro::Task<std::optional<Json>> loadOwn(QString storeId) override {
    supabase::PostgrestQuery query = client_.from(QStringLiteral("store_shares"));
    query.select(QStringLiteral("name, passcode, payload"))
        .eq(QStringLiteral("source_store_id"), storeId.toStdString())
        .maybeSingle();
    auto result = co_await query.execute();
    if (!result.ok()) storeShareFail(result.error());
    const Json& row = result->data;
    // maybeSingle() accepts zero rows as a success, and the data is then no object.
    if (!row.is_object()) co_return std::nullopt;
    co_return row;
  }

  QCoro::Task<> upsert(QString name, QString passcode, Json payload, QString storeId) override {
    const Json user = client_.auth().currentUser();
    Json row = Json::object();
    row["source_store_id"] = storeId.toStdString();
    row["name"] = name.toStdString();
    row["passcode"] = passcode.toStdString();
    row["payload"] = std::move(payload);
    row["shared_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    // Written as null when nobody is signed in.
    row["shared_by"] = user.is_object() && user.contains("id") ? user["id"] : Json(nullptr);
    supabase::PostgrestQuery query = client_.from(QStringLiteral("store_shares"));
    // A conflict on this column updates the row in place, which keeps one share per store.
    // Postgres needs a unique constraint on it for that.
    query.upsert(std::move(row), QStringLiteral("source_store_id"));
    auto result = co_await query.execute();
    if (!result.ok()) storeShareFail(result.error());
  }

  QCoro::Task<> withdraw(QString storeId) override {
    supabase::PostgrestQuery query = client_.from(QStringLiteral("store_shares"));
    query.delete_().eq(QStringLiteral("source_store_id"), storeId.toStdString());
    auto result = co_await query.execute();
    if (!result.ok()) storeShareFail(result.error());
  }

  QCoro::Task<std::optional<Json>> fetchForeign(QString passcode, QString storeId) override {
    // Named values: g++ 12 cannot keep braced lists across the suspension.
    Json args = Json::object();
    args["p_source_store_id"] = storeId.toStdString();
    args["p_passcode"] = passcode.toStdString();
    supabase::PostgrestQuery query = client_.rpc(QStringLiteral("fetch_store_share"), std::move(args));
    auto result = co_await query.execute();
    if (!result.ok()) storeShareFail(result.error());
    const Json& payload = result->data;
    // Null is an ordinary answer; another value that is no object is an error.
    if (payload.is_null()) co_return std::nullopt;
    if (!payload.is_object()) throw std::runtime_error("the share's payload is not an object");
    co_return payload;
  }

 private:
  supabase::SupabaseClient& client_;
};

}  // namespace

std::unique_ptr<StoreShareRemote> makeSupabaseStoreShareRemote(supabase::SupabaseClient& client) {
  return std::make_unique<SupabaseStoreShareRemote>(client);
}

}  // namespace kestrio
