/*
 * Shows staff the guest card charges that need a refund and closes each notice in the backend once
 * staff have dealt with it. Notices arrive two ways, as session messages through _onMsg() and from
 * the backend's open list through catchUp(), and both end in showOnce(), which shows a payment
 * once. What running tasks and callbacks need sits in a shared State, so they can outlast the
 * GuestChargeNotices object.
 */
#include "app/services/messages/guest_charge_notices.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kGuestNoticeTag = QStringLiteral("GuestChargeNotices");

// Accepts text or a number, so an order id sent as 42 becomes "42". A missing key or another type
// gives an empty string, which callers treat as absent.
QString guestNoticeText(const Json& header, const char* key) {
  const auto it = header.find(key);
  if (it == header.end()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number()) return QString::fromStdString(it->dump());
  return {};
}

// The amount as the record form the message carries ("12.50"), whatever the row gives.
QString guestNoticeAmount(const Json& row) {
  const auto it = row.find("amount");
  if (it == row.end()) return {};
  bool ok = false;
  const double value = it->is_number()   ? it->get<double>()
                       : it->is_string() ? QString::fromStdString(it->get<std::string>()).toDouble(&ok)
                                         : 0;
  if (!it->is_number() && !ok) return {};
  return QString::number(value, 'f', 2);
}

class SupabaseGuestChargeNoticeStore final : public GuestChargeNoticeStore {
 public:
  explicit SupabaseGuestChargeNoticeStore(supabase::SupabaseClient& client) : client_(client) {}

  QCoro::Task<std::optional<std::vector<GuestChargeNotice>>> openNotices(QString storeId) override {
    auto query = client_.from(QStringLiteral("guest_charge_notices"));
    query.select(QStringLiteral("payment_id,order_uuid,amount,reason"))
        .eq(QStringLiteral("store_id"), storeId.toStdString())
        .is(QStringLiteral("closed_at"), Json(nullptr))
        .order(QStringLiteral("created_at"), true);
    auto reply = co_await query.execute();
    if (!reply.ok()) {
      logw(kGuestNoticeTag, QStringLiteral("Open guest charge notices not read: %1").arg(reply.error().toString()));
      // Distinct from an empty list, which means that the read worked and nothing is open.
      co_return std::nullopt;
    }
    std::vector<GuestChargeNotice> notices;
    // Rows with missing fields are still added with empty texts; showOnce() later skips those
    // without a payment or an amount.
    if (reply->data.is_array())
      for (const Json& row : reply->data)
        if (row.is_object())
          notices.push_back({guestNoticeText(row, "payment_id"), guestNoticeText(row, "order_uuid"),
                             guestNoticeAmount(row), guestNoticeText(row, "reason")});
    co_return notices;
  }

  QCoro::Task<bool> close(QString paymentId) override {
    Json args = Json::object();
    args["p_payment_id"] = paymentId.toStdString();
    auto reply = co_await client_.rpc(QStringLiteral("close_guest_charge_notice"), std::move(args)).execute();
    if (!reply.ok()) {
      logw(kGuestNoticeTag, QStringLiteral("Guest charge notice %1 not closed: %2").arg(paymentId, reply.error().toString()));
      co_return false;
    }
    // Only a literal true counts as closed; any other reply is treated as not closed.
    co_return reply->data == Json(true);
  }

 private:
  supabase::SupabaseClient& client_;
};

// Both parameters are taken by value, so the coroutine frame keeps the store and the id alive
// until the call has finished.
QCoro::Task<> closeGuestNotice(std::shared_ptr<GuestChargeNoticeStore> store, QString paymentId) {
  const bool closed = co_await store->close(paymentId);
  if (!closed) logw(kGuestNoticeTag, QStringLiteral("Guest charge notice %1 stays open").arg(paymentId));
}

}  // namespace

std::unique_ptr<GuestChargeNoticeStore> makeSupabaseGuestChargeNoticeStore(supabase::SupabaseClient& client) {
  return std::make_unique<SupabaseGuestChargeNoticeStore>(client);
}

QString guestChargeNoticeText(const GuestChargeNotice& notice, const QString& orderLabel) {
  const QString order = orderLabel.isEmpty() ? notice.orderUuid : orderLabel;
  const QString reason = notice.reason.isEmpty() ? QStringLiteral("the order is closed") : notice.reason;
  // The three values are filled in by one arg() call, so a "%1" inside a label or reason is not
  // replaced in turn.
  return QStringLiteral("A guest's card was charged $%1 for order %2, but %3. Refund the guest's card at the counter.")
      .arg(notice.amount, order, reason);
}

GuestChargeNotices::GuestChargeNotices(MsgSession& messages, Show show, std::shared_ptr<GuestChargeNoticeStore> store,
                                       Run run)
    : messages_(messages), state_(std::make_shared<State>(State{std::move(show), std::move(store), std::move(run), {}})) {
  // The handler captures this, so the destructor has to unregister it using the id kept here.
  handler_ = messages_.registerType(kType, [this](const MsgEvent& msg) { _onMsg(msg); });
}

GuestChargeNotices::~GuestChargeNotices() {
  QObject::disconnect(watch_);
  messages_.unregisterType(kType, handler_);
  state_->show = nullptr;  // a read still running shows nothing any more
}

// Static and given the state, so that a read finishing after the object is destroyed can still
// call it.
void GuestChargeNotices::showOnce(const std::shared_ptr<State>& state, const GuestChargeNotice& notice) {
  if (notice.paymentId.isEmpty() || notice.amount.isEmpty()) return;
  // Marked as shown before the Show callback is looked at, so a repeated payment id stops here in
  // every case.
  if (!state->shown.insert(notice.paymentId).second) return;
  logi(kGuestNoticeTag, QStringLiteral("Guest charge %1 of %2 on order %3 to refund: %4")
                            .arg(notice.paymentId, notice.amount, notice.orderUuid, notice.reason));
  if (!state->show) return;
  // Held weakly so that an open dialog does not keep the state alive. If the state is gone when
  // staff close it, the callback does nothing and the notice stays open in the backend.
  std::weak_ptr<State> held(state);
  state->show(notice, [held, paymentId = notice.paymentId] {
    const auto alive = held.lock();
    if (!alive || !alive->store || !alive->run) return;
    alive->run(QStringLiteral("close a guest charge notice"), closeGuestNotice(alive->store, paymentId));
  });
}

QCoro::Task<> GuestChargeNotices::catchUp(QString storeId) {
  // Copied before the first co_await; after it only locals are used, so the object may be
  // destroyed while the read is running.
  std::shared_ptr<State> state = state_;
  if (!state->store) co_return;
  std::shared_ptr<GuestChargeNoticeStore> store = state->store;
  const std::optional<std::vector<GuestChargeNotice>> open = co_await store->openNotices(std::move(storeId));
  if (!open) co_return;
  for (const GuestChargeNotice& notice : *open) showOnce(state, notice);
}

void GuestChargeNotices::catchUpWhen(std::function<bool()> due, QString storeId) {
  due_ = std::move(due);
  catchUpStore_ = std::move(storeId);
  recheck();
}

void GuestChargeNotices::recheck() {
  // due_() is asked last, only while a catch-up is still outstanding and can be run.
  if (caughtUp_ || !due_ || !state_->run || !due_()) return;
  // Set before the task starts, so a recheck() arriving meanwhile does not begin a second read. It
  // is not cleared afterwards.
  caughtUp_ = true;
  state_->run(QStringLiteral("read open guest charge notices"), catchUp(catchUpStore_));
}

void GuestChargeNotices::_onMsg(const MsgEvent& msg) {
  GuestChargeNotice notice{guestNoticeText(msg.header, "payment_id"), guestNoticeText(msg.header, "order_uuid"),
                           guestNoticeText(msg.header, "amount"), guestNoticeText(msg.header, "reason")};
  // showOnce() would drop such a notice silently; checking here leaves a log entry with the
  // message id.
  if (notice.paymentId.isEmpty() || notice.amount.isEmpty()) {
    logw(kGuestNoticeTag, QStringLiteral("Guest charge notice %1 without a payment or an amount").arg(msg.id));
    return;
  }
  showOnce(state_, notice);
}

}  // namespace kestrio
