/*
 * Asks the backend over RPC about an order's hold and turns the replies into the interface's
 * answers. Each operation builds named arguments, sends them through one shared call step, then
 * reads the first reply row or only notes that the call succeeded. That step keeps the time of the
 * last failure, so one failed operation makes the next ones answer at once with nothing sent,
 * whichever operation they are.
 */
#include "app/apps/payments/services/card_sale_lease.h"

#include "app/platform/supabase/supabase_client.h"
#include "app/state/settings_values.h"
#include "app/state/store/clock.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kCardSaleLeaseTag = QStringLiteral("CardSaleLease");

// A reply may be a list of rows or the bare value: [{"held":true}] and {"held":true} give the same
// row. An empty list gives null, which take and state turn into no answer.
Json cardSaleLeaseRow(const Json& data) { return data.is_array() ? (data.empty() ? Json() : data[0]) : data; }

}  // namespace

BackendCardSaleLease::BackendCardSaleLease(QString storeId, supabase::SupabaseClient& client)
    : BackendCardSaleLease(std::move(storeId), client, systemClock()) {}

BackendCardSaleLease::BackendCardSaleLease(QString storeId, supabase::SupabaseClient& client, const Clock& clock,
                                           std::chrono::milliseconds callTimeout)
    : storeId_(std::move(storeId)), client_(client), clock_(clock), callTimeout_(callTimeout) {}

// The end of the window is exclusive: a failure at 12:00:00 still blocks at 12:00:59.999 and no
// longer at 12:01:00.
bool BackendCardSaleLease::unreachable() const {
  return failedAt_ && failedAt_->msecsTo(clock_.now()) < std::chrono::milliseconds(kUnreachableFor).count();
}

// `failure` is a bare pointer read again after the suspension, so it must outlive the call; the
// callers pass string literals. `function` and `args` are held by value in the coroutine's frame.
QCoro::Task<std::optional<Json>> BackendCardSaleLease::call(QString function, Json args, const char* failure) {
  if (unreachable()) {
    logw(kCardSaleLeaseTag, QStringLiteral("%1: the backend did not answer a moment ago").arg(QLatin1String(failure)));
    co_return std::nullopt;
  }
  auto reply = co_await client_.rpc(function, std::move(args)).timeout(callTimeout_).execute();
  if (!reply.ok()) {
    // Any error reply starts the window, not just a timeout, and the time is taken when the call
    // ends, not when it began.
    failedAt_ = clock_.now();
    logw(kCardSaleLeaseTag, QStringLiteral("%1: %2").arg(QLatin1String(failure), reply.error().message));
    co_return std::nullopt;
  }
  // Calls are skipped during the window, so this cuts it short only when a call already in flight
  // succeeds after another one failed.
  failedAt_.reset();
  co_return reply->data;
}

QCoro::Task<std::optional<CardSaleLease::Taken>> BackendCardSaleLease::take(std::string orderId, Holder holder,
                                                                           int seconds, bool unsettled) {
  Json args{{"p_store_id", storeId_.toStdString()},
            {"p_order_id", std::move(orderId)},
            {"p_station", std::move(holder.station)},
            {"p_seconds", seconds},
            {"p_device_id", std::move(holder.device)},
            {"p_unsettled", unsettled}};
  const std::optional<Json> data =
      co_await call(QStringLiteral("card_sale_lease_take"), std::move(args), "No answer on the order's hold");
  if (!data) co_return std::nullopt;
  const Json row = cardSaleLeaseRow(*data);
  // A reply without a boolean verdict is no answer, never a refusal; it does not start the window,
  // because the call itself succeeded. The object check comes first since value() throws on other
  // types.
  if (!row.is_object() || !row.value("taken", Json(nullptr)).is_boolean()) co_return std::nullopt;
  Taken taken;
  taken.taken = row["taken"].get<bool>();
  taken.heldBy = settings::textOr(row.value("held_by", Json(nullptr)));
  co_return taken;
}

QCoro::Task<bool> BackendCardSaleLease::release(std::string orderId, Holder holder) {
  Json args{{"p_store_id", storeId_.toStdString()},
            {"p_order_id", std::move(orderId)},
            {"p_station", std::move(holder.station)},
            {"p_device_id", std::move(holder.device)}};
  // The reply's content is not read, so true does not tell whether there was a hold to release.
  const std::optional<Json> data =
      co_await call(QStringLiteral("card_sale_lease_release"), std::move(args), "Hold not released");
  co_return data.has_value();
}

QCoro::Task<bool> BackendCardSaleLease::settle(std::string orderId, Holder holder) {
  // p_settled is what sets this request apart from release, which calls the same backend function.
  Json args{{"p_store_id", storeId_.toStdString()},
            {"p_order_id", std::move(orderId)},
            {"p_station", std::move(holder.station)},
            {"p_device_id", std::move(holder.device)},
            {"p_settled", true}};
  // Just a plain false, bare or as the first row, means not freed; null, an empty list or an
  // object counts as settled.
  const std::optional<Json> data =
      co_await call(QStringLiteral("card_sale_lease_release"), std::move(args), "Settled sale's hold not freed");
  // False: the sale still runs, and its hold stays until it no longer does.
  co_return data.has_value() && cardSaleLeaseRow(*data) != Json(false);
}

QCoro::Task<bool> BackendCardSaleLease::answered(std::string orderId, Holder holder, int seconds, bool unknown) {
  Json args{{"p_store_id", storeId_.toStdString()},
            {"p_order_id", std::move(orderId)},
            {"p_station", std::move(holder.station)},
            {"p_device_id", std::move(holder.device)},
            {"p_seconds", seconds},
            {"p_unknown", unknown}};
  const std::optional<Json> data =
      co_await call(QStringLiteral("card_sale_lease_answered"), std::move(args), "Answered sale's hold not eased");
  co_return data.has_value();
}

QCoro::Task<std::optional<CardSaleLease::State>> BackendCardSaleLease::state(std::string orderId) {
  Json args{{"p_store_id", storeId_.toStdString()}, {"p_order_id", std::move(orderId)}};
  const std::optional<Json> data =
      co_await call(QStringLiteral("card_sale_lease_state"), std::move(args), "The order's hold not read");
  if (!data) co_return std::nullopt;
  const Json row = cardSaleLeaseRow(*data);
  if (!row.is_object() || !row.value("held", Json(nullptr)).is_boolean()) co_return std::nullopt;
  State s;
  s.held = row["held"].get<bool>();
  s.heldBy = settings::textOr(row.value("held_by", Json(nullptr)));
  s.device = settings::textOr(row.value("device_id", Json(nullptr)));
  // Compared strictly: a missing flag, null, 1 or "true" reads as false, whereas a missing `held`
  // above voids the whole answer.
  s.unsettled = row.value("unsettled", Json(false)) == Json(true);
  s.running = row.value("running", Json(false)) == Json(true);
  co_return s;
}

}  // namespace kestrio
