#include "app/services/payments/coupon_service.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("CouponService");

}  // namespace

CouponService::CouponService(QString orgId, QString storeId, supabase::SupabaseClient& client, QObject* parent)
    : QObject(parent), orgId_(std::move(orgId)), storeId_(std::move(storeId)), client_(client) {}

CouponService::~CouponService() { dispose(); }

void CouponService::dispose() { blockSignals(true); }

QCoro::Task<bool> CouponService::useRedemption(std::string code, std::string orderId) {
  Json args{{"p_org_id", orgId_.toStdString()},
            {"p_code", settings::trimmed(code)},
            {"p_order_id", std::move(orderId)},
            {"p_store_id", storeId_.toStdString()}};
  auto reply = co_await client_.rpc(QStringLiteral("coupon_use_redemption"), std::move(args)).execute();
  if (!reply.ok()) {
    loge(kTag, QStringLiteral("Failed to use redemption: %1").arg(reply.error().toString()));
    co_return false;
  }
  const Json& rows = reply->data;
  if (!rows.is_array() || rows.empty() || !rows.front().is_object()) co_return false;
  co_return rows.front().value("success", Json(false)) == Json(true);
}

}  // namespace kestrio
