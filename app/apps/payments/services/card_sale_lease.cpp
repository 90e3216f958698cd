#include "app/apps/payments/services/card_sale_lease.h"

#include "app/platform/supabase/supabase_client.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kCardSaleLeaseTag = QStringLiteral("CardSaleLease");

}  // namespace

BackendCardSaleLease::BackendCardSaleLease(QString storeId, supabase::SupabaseClient& client)
    : storeId_(std::move(storeId)), client_(client) {}

QCoro::Task<std::optional<CardSaleLease::Taken>> BackendCardSaleLease::take(std::string orderId, Holder holder,
                                                                           int seconds, bool unsettled) {
  Json args{{"p_store_id", storeId_.toStdString()},
            {"p_order_id", std::move(orderId)},
            {"p_station", std::move(holder.station)},
            {"p_seconds", seconds},
            {"p_device_id", std::move(holder.device)},
            {"p_unsettled", unsettled}};
  auto reply = co_await client_.rpc(QStringLiteral("card_sale_lease_take"), std::move(args)).execute();
  if (!reply.ok()) {
    logw(kCardSaleLeaseTag, QStringLiteral("No answer on the order's hold: %1").arg(reply.error().message));
    co_return std::nullopt;
  }
  const Json& data = reply->data;
  const Json row = data.is_array() ? (data.empty() ? Json() : data[0]) : data;
  if (!row.is_object() || !row.value("taken", Json(nullptr)).is_boolean()) co_return std::nullopt;
  Taken taken;
  taken.taken = row["taken"].get<bool>();
  taken.heldBy = settings::textOr(row.value("held_by", Json(nullptr)));
  co_return taken;
}

QCoro::Task<> BackendCardSaleLease::release(std::string orderId, Holder holder) {
  Json args{{"p_store_id", storeId_.toStdString()},
            {"p_order_id", std::move(orderId)},
            {"p_station", std::move(holder.station)},
            {"p_device_id", std::move(holder.device)}};
  auto reply = co_await client_.rpc(QStringLiteral("card_sale_lease_release"), std::move(args)).execute();
  // Unreleased, it ends by itself at its time-out.
  if (!reply.ok())
    logw(kCardSaleLeaseTag, QStringLiteral("Hold not released: %1").arg(reply.error().message));
}

QCoro::Task<> BackendCardSaleLease::settle(std::string orderId, Holder holder) {
  Json args{{"p_store_id", storeId_.toStdString()},
            {"p_order_id", std::move(orderId)},
            {"p_station", std::move(holder.station)},
            {"p_device_id", std::move(holder.device)},
            {"p_settled", true}};
  auto reply = co_await client_.rpc(QStringLiteral("card_sale_lease_release"), std::move(args)).execute();
  // Unfreed, the unsettled hold ends by itself with the business day.
  if (!reply.ok())
    logw(kCardSaleLeaseTag, QStringLiteral("Settled sale's hold not freed: %1").arg(reply.error().message));
}

QCoro::Task<> BackendCardSaleLease::answered(std::string orderId, Holder holder, int seconds, bool unknown) {
  Json args{{"p_store_id", storeId_.toStdString()},
            {"p_order_id", std::move(orderId)},
            {"p_station", std::move(holder.station)},
            {"p_device_id", std::move(holder.device)},
            {"p_seconds", seconds},
            {"p_unknown", unknown}};
  auto reply = co_await client_.rpc(QStringLiteral("card_sale_lease_answered"), std::move(args)).execute();
  // Not eased, it ends by itself (an unsettled one when staff settle the sale).
  if (!reply.ok())
    logw(kCardSaleLeaseTag, QStringLiteral("Answered sale's hold not eased: %1").arg(reply.error().message));
}

QCoro::Task<std::optional<CardSaleLease::State>> BackendCardSaleLease::state(std::string orderId) {
  Json args{{"p_store_id", storeId_.toStdString()}, {"p_order_id", std::move(orderId)}};
  auto reply = co_await client_.rpc(QStringLiteral("card_sale_lease_state"), std::move(args)).execute();
  if (!reply.ok()) {
    logw(kCardSaleLeaseTag, QStringLiteral("The order's hold not read: %1").arg(reply.error().message));
    co_return std::nullopt;
  }
  const Json& data = reply->data;
  const Json row = data.is_array() ? (data.empty() ? Json() : data[0]) : data;
  if (!row.is_object() || !row.value("held", Json(nullptr)).is_boolean()) co_return std::nullopt;
  State s;
  s.held = row["held"].get<bool>();
  s.heldBy = settings::textOr(row.value("held_by", Json(nullptr)));
  s.device = settings::textOr(row.value("device_id", Json(nullptr)));
  s.unsettled = row.value("unsettled", Json(false)) == Json(true);
  s.running = row.value("running", Json(false)) == Json(true);
  co_return s;
}

}  // namespace kestrio
