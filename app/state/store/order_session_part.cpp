/*
 * Adapts an OrderSession to the OrderDayPart interface, so its owner can load it, reload it for a
 * new business day and dispose of it. The part owns both the backend and the session, and passes
 * the session a kitchen function along with its other dependencies. Session load results are
 * turned into ReloadResult on the way out, and provideOrderSession publishes the two objects to
 * the store's providers.
 */
#include "app/state/store/order_session_part.h"

#include "app/platform/build_number.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/store_session.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kKitchenTag = QStringLiteral("AutoKitchenService");

// The least of the kitchen step until kitchen printing lands: number the order, mark
// it sent (and receipted when asked) and save it; the tickets themselves are only logged.
QCoro::Task<> markSentToKitchen(OrderSession& orders, std::string id, Json, bool autoReceiptAfterKitchen) {
  // A std::exception from one step skips the remaining ones and ends in the log, so the awaiting
  // caller sees a normal finish. The session is held by reference across the awaits and must
  // outlive this task.
  try {
    co_await orders.ensureDailySeq(id);
    co_await orders.markKitchened(id, -1);
    // An order already receipted is not marked again when it is sent once more.
    if (autoReceiptAfterKitchen && !orders.isReceipted(id)) co_await orders.markReceipted(id);
    // The save comes last, after the number and both marks. If it reports failure, nothing here
    // takes the marks back.
    const SaveResult saved = co_await orders.forceUpsertOrderRemote(id);
    if (!saved.ok())
      logw(kKitchenTag, QStringLiteral("AutoKitchenService: Upsert failed (non-fatal): %1")
                            .arg(QString::fromStdString(saved.message())));
    logi(kKitchenTag, QStringLiteral("Order %1 marked as sent; kitchen printing is not available in this build")
                          .arg(QString::fromStdString(id)));
  } catch (const std::exception& e) {
    loge(kKitchenTag, QStringLiteral("Sending order %1 to the kitchen failed").arg(QString::fromStdString(id)),
         QString::fromUtf8(e.what()));
  }
}

ReloadResult asReload(const LoadResult& loaded) {
  if (loaded.ok()) return ReloadResult::success(ReloadOutcome::reloaded, {});
  return ReloadResult::failure(ReloadOutcome::failed, loaded.message());
}

class OrderSessionPart final : public OrderDayPart {
 public:
  OrderSessionPart(OrderPartInputs in, supabase::SupabaseClient& client, Clock& clock, TimerFactory& timers)
      : backend_(makeSupabaseOrderBackend(client)) {
    // Values are matched to the fields by position, so their order matters. The backend already
    // exists, as the initializer list made it.
    OrderSession::Deps deps{*backend_, std::move(in.document), std::move(in.station), &clock,
                            &timers,   markSentToKitchen,      std::move(in.menuNode)};
    session_ = std::make_unique<OrderSession>(std::move(in.box), std::move(in.storeId), std::move(deps));
    session_->buildNumber = appBuildNumber().toStdString();
  }

  OrderSession& session() override { return *session_; }
  OrderBackend& backend() override { return *backend_; }
  QCoro::Task<ReloadResult> load() override { co_return asReload(co_await session_->load()); }
  QCoro::Task<ReloadResult> reloadForBizDay() override { co_return asReload(co_await session_->reloadForBizDay()); }
  // Order events reach the session through the live-order coordinator.
  void setEventsService(StoreEventsPart*) override {}
  void dispose() override { session_->dispose(); }

 private:
  // Declared before the session and so destroyed after it, because the session was built with
  // *backend_.
  std::unique_ptr<OrderBackend> backend_;
  std::unique_ptr<OrderSession> session_;
};

}  // namespace

std::unique_ptr<OrderDayPart> makeOrderSessionPart(OrderPartInputs inputs, supabase::SupabaseClient& client,
                                                   Clock& clock, TimerFactory& timers) {
  return std::make_unique<OrderSessionPart>(std::move(inputs), client, clock, timers);
}

void provideOrderSession(StoreProviders& providers, StoreSession& session) {
  // With no order part, or one of another type, the cast gives null and nothing is provided.
  if (auto* part = dynamic_cast<OrderDayPart*>(session.orders())) {
    providers.provide(part->session());
    providers.provide(part->backend());
  }
}

}  // namespace kestrio
