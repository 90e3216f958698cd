#include "app/services/payments/customer_service.h"

#include <QDateTime>
#include <cmath>

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QString kCustomerServiceTag = QStringLiteral("CustomerService");
const QString kCustomerServiceTable = QStringLiteral("customer_tb");
// The form keys written under their own names.
constexpr const char* kFormKeys[] = {"name", "point", "ticket", "checkin", "spending",
                                     "street", "city", "state", "zip", "email"};

}  // namespace

std::int64_t pointsForAmount(std::int64_t pointsPerDollar, double amount) {
  const double points = static_cast<double>(pointsPerDollar) * amount;
  // A small tolerance keeps 12.30 x 10 at 123, not 122.99999.
  return static_cast<std::int64_t>(std::trunc(points + (points >= 0 ? 1e-9 : -1e-9)));
}

CustomerService::CustomerService(QString storeId, const StoreContext& context, supabase::SupabaseClient& client)
    : storeId_(std::move(storeId)), context_(context), client_(client) {}

std::int64_t CustomerService::pointsPerDollar() const {
  const Json& rate = context_.documents().customer().curr({"data", "point2dollar"});
  if (!rate.is_number() && !rate.is_string()) return 10;
  const std::int64_t value = safeInt(rate, 10);
  return value;
}

QCoro::Task<Json> CustomerService::getByPhone(std::string phone) {
  auto query = client_.from(kCustomerServiceTable);
  query.select().eq(QStringLiteral("store_id"), storeId_.toStdString()).eq(QStringLiteral("phone"), phone).limit(1);
  auto reply = co_await query.execute();
  if (!reply.ok()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to fetch customer by phone: %1").arg(reply.error().toString()));
    co_return Json(nullptr);
  }
  const Json& rows = reply->data;
  if (!rows.is_array() || rows.empty() || !rows.front().is_object()) co_return Json(nullptr);
  co_return rows.front();
}

QCoro::Task<bool> CustomerService::update(std::string phone, Json form) {
  Json values = Json::object();
  for (const char* key : kFormKeys)
    if (form.is_object() && form.contains(key)) values[key] = form[key];
  if (form.is_object() && form.contains("pvt")) values["pvt_msg"] = form["pvt"];
  if (form.is_object() && form.contains("last_visit") && form["last_visit"].is_string()) {
    const QDateTime visit = QDateTime::fromString(QString::fromStdString(form["last_visit"].get<std::string>()),
                                                  Qt::ISODateWithMs);
    if (visit.isValid()) values["last_visit"] = visit.toString(Qt::ISODateWithMs).toStdString();
  }
  auto query = client_.from(kCustomerServiceTable);
  query.update(std::move(values))
      .eq(QStringLiteral("store_id"), storeId_.toStdString())
      .eq(QStringLiteral("phone"), phone)
      .select(QStringLiteral("phone"));
  auto reply = co_await query.execute();
  if (!reply.ok() || !reply->data.is_array() || reply->data.empty()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to update customer: %1")
                   .arg(reply.ok() ? QStringLiteral("no customer with that phone") : reply.error().toString()));
    co_return false;
  }
  co_return true;
}

QCoro::Task<Json> CustomerService::addCounters(std::string phone, CustomerCounters counters) {
  Json args{{"p_store_id", storeId_.toStdString()}, {"p_phone", std::move(phone)},
            {"p_checkin", counters.checkin},         {"p_point", counters.point},
            {"p_ticket", counters.ticket},           {"p_spending", counters.spending}};
  auto reply = co_await client_.rpc(QStringLiteral("customer_add_counters"), std::move(args)).execute();
  if (!reply.ok()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to update customer counters: %1").arg(reply.error().toString()));
    co_return Json(nullptr);
  }
  const Json& rows = reply->data;
  if (!rows.is_array() || rows.empty() || !rows.front().is_object()) co_return Json(nullptr);
  if (rows.front().value("success", Json(false)) != Json(true)) co_return Json(nullptr);
  co_return rows.front();
}

QCoro::Task<std::optional<std::int64_t>> CustomerService::redeemPoints(std::string phone, double amount) {
  const std::int64_t needed = pointsForAmount(pointsPerDollar(), amount);
  CustomerCounters spend;
  spend.point = -needed;
  const Json row = co_await addCounters(std::move(phone), spend);
  if (!row.is_object() || !row.value("point", Json()).is_number_integer()) {
    logw(kCustomerServiceTag, QStringLiteral("Failed to redeem points: %1").arg(QStringLiteral("not redeemed")));
    co_return std::nullopt;
  }
  co_return row["point"].get<std::int64_t>();
}

}  // namespace kestrio
