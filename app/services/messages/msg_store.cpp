/*
 * Reads and writes msg_tb rows through the backend client. Each method builds one query, awaits it
 * and turns the reply into a MsgStoreResult; a reply that is not ok becomes a failed result with
 * the error's text. The two reads also settle the shape of their data, so finding no row is a
 * success, not a failure.
 */
#include "app/services/messages/msg_store.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

const QString kTable = QStringLiteral("msg_tb");

class SupabaseMsgStore final : public MsgStore {
 public:
  explicit SupabaseMsgStore(supabase::SupabaseClient& client) : client_(client) {}

  QCoro::Task<MsgStoreResult> insert(Json row) override {
    auto query = client_.from(kTable);
    query.insert(std::move(row));
    co_return answer(co_await query.execute());
  }

  QCoro::Task<MsgStoreResult> newest(QString storeId, QString toStation, QString type) override {
    auto query = client_.from(kTable);
    // Sorted by seq downwards before the limit applies: of matching rows with seq 4, 9 and 7, just
    // 9 comes back.
    query.select()
        .eq(QStringLiteral("store_id"), storeId.toStdString())
        .eq(QStringLiteral("to_station"), toStation.toStdString())
        .eq(QStringLiteral("type"), type.toStdString())
        .order(QStringLiteral("seq"), false)
        .limit(1);
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return failure(reply.error());
    // Data of another shape becomes an empty list, so callers can rely on an array.
    co_return MsgStoreResult::success(MsgStoreOutcome::ok, reply->data.is_array() ? reply->data : Json::array());
  }

  QCoro::Task<MsgStoreResult> byId(QString id) override {
    auto query = client_.from(kTable);
    query.select().eq(QStringLiteral("id"), id.toStdString()).maybeSingle();
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return failure(reply.error());
    // Null here means "no such row" and still has the outcome ok.
    co_return MsgStoreResult::success(MsgStoreOutcome::ok, reply->data.is_object() ? reply->data : Json(nullptr));
  }

 private:
  static MsgStoreResult failure(const supabase::SupabaseError& error) {
    return MsgStoreResult::failure(MsgStoreOutcome::failed, error.toString().toStdString());
  }
  static MsgStoreResult answer(const supabase::ApiResult<supabase::PostgrestResponse>& reply) {
    if (!reply.ok()) return failure(reply.error());
    return MsgStoreResult::success(MsgStoreOutcome::ok, reply->data);
  }

  // Borrowed: it must outlive this store and its running tasks.
  supabase::SupabaseClient& client_;
};

}  // namespace

std::unique_ptr<MsgStore> makeSupabaseMsgStore(supabase::SupabaseClient& client) {
  return std::make_unique<SupabaseMsgStore>(client);
}

}  // namespace kestrio
