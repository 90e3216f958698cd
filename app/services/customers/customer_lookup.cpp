/*
 * Answers lookups of customers, past orders and addresses over one backend client. The table
 * lookups each build a query and pass it to a shared helper, which turns the answer into rows or a
 * failure carrying the error text. Address requests go through a backend function instead, and
 * only they use the store id given at construction.
 */
#include "app/services/customers/customer_lookup.h"

#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

class SupabaseCustomerLookup final : public CustomerLookup {
 public:
  SupabaseCustomerLookup(supabase::SupabaseClient& client, QString storeId)
      : client_(client), storeId_(std::move(storeId)) {}

  // The rows are orders, not customers: someone with several recent orders can fill several of the
  // ten places.
  QCoro::Task<LookupRows> customersByPhone(QString storeId, QString digits) override {
    co_return co_await rows(client_.from(QStringLiteral("order_facts"))
                                .select(QStringLiteral("customer_name, customer_phone, customer_addr1, customer_city, "
                                                       "customer_state, customer_zip, cust_msg, pvt_msg"))
                                .eq(QStringLiteral("store_id"), storeId.toStdString())
                                .ilike(QStringLiteral("customer_phone"), patternFor(digits))
                                .order(QStringLiteral("created_at"), false)
                                .limit(10));
  }

  // Matches phones just as customersByPhone() does, but selects what describes an order and stops
  // at the newest three.
  QCoro::Task<LookupRows> orderHistory(QString storeId, QString digits) override {
    co_return co_await rows(client_.from(QStringLiteral("order_facts"))
                                .select(QStringLiteral("order_id, created_at, kind, grand_total"))
                                .eq(QStringLiteral("store_id"), storeId.toStdString())
                                .ilike(QStringLiteral("customer_phone"), patternFor(digits))
                                .order(QStringLiteral("created_at"), false)
                                .limit(3));
  }

  // With maybeSingle() an unknown id is a successful answer with null data rather than a failure.
  QCoro::Task<LookupRows> orderRow(QString orderId) override {
    co_return co_await rows(client_.from(QStringLiteral("order_tb"))
                                .select(QStringLiteral("data"))
                                .eq(QStringLiteral("id"), orderId.toStdString())
                                .maybeSingle());
  }

  QCoro::Task<PlacesResult> places(Json request) override {
    // The backend takes a station's lookup for the store it names.
    if (!storeId_.isEmpty() && request.is_object() && !request.contains("store_id"))
      request["store_id"] = storeId_.toStdString();
    // A request that already has a "store_id" or is not an object goes out as it came.
    auto answer = co_await client_.functions().invoke(QStringLiteral("google-places-proxy"), std::move(request));
    if (answer.ok()) co_return PlacesResult::success(LookupOutcome::ok, PlacesAnswer{answer->status, answer->json});
    co_return PlacesResult::failure(LookupOutcome::failed, answer.error().toString().toStdString());
  }

 private:
  // The digits only: anything else would be a pattern character of its own.
  static QString patternFor(const QString& digits) {
    QString only;
    for (QChar c : digits)
      if (c.isDigit()) only.append(c);
    // The percent signs let the digits stand anywhere in the stored number: "555-0102" becomes
    // "%5550102%".
    return QStringLiteral("%") + only + QStringLiteral("%");
  }

  // Takes the query by value so that it lives in the coroutine's own frame while the request is
  // awaited.
  static QCoro::Task<LookupRows> rows(supabase::PostgrestQuery query) {
    auto answer = co_await query.execute();
    if (!answer.ok()) co_return LookupRows::failure(LookupOutcome::failed, answer.error().toString().toStdString());
    co_return LookupRows::success(LookupOutcome::ok, answer->data);
  }

  supabase::SupabaseClient& client_;
  const QString storeId_;
};

}  // namespace

std::unique_ptr<CustomerLookup> makeSupabaseCustomerLookup(supabase::SupabaseClient& client, QString storeId) {
  return std::make_unique<SupabaseCustomerLookup>(client, std::move(storeId));
}

}  // namespace kestrio
