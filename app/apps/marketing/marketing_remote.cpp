/*
 * Reads customers, coupons and the campaign log from Supabase tables and calls its edge functions
 * for the marketing screens. The three reads build a query and hand it to marketingRows, which
 * runs it and turns the reply into a list or a logged failure. Function calls take their own path
 * and carry the error text back to the caller instead of logging it. Nothing is cached, so each
 * call goes to the backend again.
 */
#include "app/apps/marketing/marketing_remote.h"

#include "app/platform/supabase/functions_client.h"
#include "app/platform/supabase/postgrest_filter.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/utils/log.h"

namespace kestrio::marketing {

namespace {

const QString kMarketingRemoteTag = QStringLiteral("MarketingRemote");

// Takes its arguments by value because a coroutine keeps them across the wait, when references to
// a caller's temporaries could dangle. No value means the request failed; an empty list means it
// succeeded without rows, or that the data was not an array.
QCoro::Task<std::optional<std::vector<Json>>> marketingRows(supabase::PostgrestQuery query, QString what) {
  auto reply = co_await query.execute();
  if (!reply.ok()) {
    logw(kMarketingRemoteTag, QStringLiteral("Failed to load %1: %2").arg(what, reply.error().toString()));
    co_return std::nullopt;
  }
  std::vector<Json> rows;
  if (reply->data.is_array())
    for (const Json& row : reply->data) rows.push_back(row);
  co_return rows;
}

class SupabaseMarketingRemote final : public MarketingRemote {
 public:
  explicit SupabaseMarketingRemote(supabase::SupabaseClient& client) : client_(client) {}

  QCoro::Task<std::optional<std::vector<Json>>> customers(QString storeId) override {
    auto query = client_.from(QStringLiteral("customer_tb"));
    query.select(QStringLiteral("phone, name, email")).eq(QStringLiteral("store_id"), storeId.toStdString());
    co_return co_await marketingRows(std::move(query), QStringLiteral("customers"));
  }

  QCoro::Task<std::optional<std::vector<Json>>> coupons(QString orgId, QString storeId) override {
    namespace cond = supabase::cond;
    // The store id goes through the client's encoded filter, never spliced into its text.
    auto query = client_.from(QStringLiteral("coupon_tb"));
    // The conditions are joined by AND, with the or_ group counting as one of them. An active
    // coupon of store B that is not org_wide is therefore left out for store A, while an org_wide
    // one passes whatever its store_id.
    query.select()
        .eq(QStringLiteral("org_id"), orgId.toStdString())
        .eq(QStringLiteral("active"), true)
        .or_({cond::eq(QStringLiteral("org_wide"), true), cond::eq(QStringLiteral("store_id"), storeId.toStdString())})
        .filter(cond::in(QStringLiteral("type"), Json::array({"checkin", "points"})).negated())
        .order(QStringLiteral("created_at"), false);
    co_return co_await marketingRows(std::move(query), QStringLiteral("coupons"));
  }

  QCoro::Task<std::optional<std::vector<Json>>> campaignLog(QString storeId) override {
    auto query = client_.from(QStringLiteral("email_log"));
    // Sorting comes before the limit in effect, so the cap of 500 drops the oldest rows, not
    // arbitrary ones.
    query.select()
        .eq(QStringLiteral("store_id"), storeId.toStdString())
        .eq(QStringLiteral("email_type"), "marketing")
        .order(QStringLiteral("created_at"), false)
        .limit(500);
    co_return co_await marketingRows(std::move(query), QStringLiteral("campaigns"));
  }

  QCoro::Task<MarketingCall> invoke(QString function, Json body) override {
    auto reply = co_await client_.functions().invoke(function, std::move(body));
    MarketingCall out;
    if (!reply.ok()) {
      out.error = reply.error().toString();
      co_return out;
    }
    out.ok = true;
    // Null json marks a body that was not parsed, and data then becomes a JSON string. Callers
    // must check that data is an object before looking up keys in it.
    out.data = reply->json.is_null() ? Json(reply->bytes.toStdString()) : reply->json;
    co_return out;
  }

 private:
  supabase::SupabaseClient& client_;
};

}  // namespace

std::shared_ptr<MarketingRemote> makeSupabaseMarketingRemote(supabase::SupabaseClient& client) {
  return std::make_shared<SupabaseMarketingRemote>(client);
}

}  // namespace kestrio::marketing
