/*
 * Wraps an OrderSession as the day session a store boundary drives, together with the backend and
 * the optional kitchen work it runs on. The part owns all three, builds the session last and turns
 * its load results into reload results. Once the part exists, provideOrderSession() offers the
 * same objects to the screens by reference, so they must not be used after the part is gone.
 */
#include "app/store/order_session_part.h"

#include "app/platform/build_number.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_session.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

ReloadResult asReload(const LoadResult& loaded) {
  if (loaded.ok()) return ReloadResult::success(ReloadOutcome::reloaded, {});
  return ReloadResult::failure(ReloadOutcome::failed, loaded.message());
}

class OrderSessionPart final : public OrderDayPart {
 public:
  OrderSessionPart(OrderPartInputs in, supabase::SupabaseClient& client, Clock& clock, TimerFactory& timers)
      : backend_(makeSupabaseOrderBackend(client)), work_(in.kitchenWork ? in.kitchenWork() : nullptr) {
    // Stays empty when there is no kitchen work; the session is then built without a way to send.
    OrderSession::KitchenSender sender;
    if (work_) sender = AutoKitchenService::holdTimerSender(*work_);
    OrderSession::Deps deps{*backend_, std::move(in.document), std::move(in.station), &clock,
                            &timers,   std::move(sender),      std::move(in.menuNode)};
    session_ = std::make_unique<OrderSession>(std::move(in.box), std::move(in.storeId), std::move(deps));
    session_->buildNumber = appBuildNumber().toStdString();
  }

  OrderSession& session() override { return *session_; }
  OrderBackend& backend() override { return *backend_; }
  KitchenWork* kitchenWork() override { return work_.get(); }
  QCoro::Task<ReloadResult> load() override { co_return asReload(co_await session_->load()); }
  QCoro::Task<ReloadResult> reloadForBizDay() override { co_return asReload(co_await session_->reloadForBizDay()); }
  // Order events reach the session through the live-order coordinator.
  void setEventsService(StoreEventsPart*) override {}
  void dispose() override {
    // Kitchen work is disposed while the session is still whole. Both objects stay allocated until
    // the part is destroyed.
    if (work_) work_->dispose();
    session_->dispose();
  }

 private:
  std::unique_ptr<OrderBackend> backend_;
  // Outlives nothing it serves: its sends stop once the session or this owner is gone.
  std::unique_ptr<KitchenWork> work_;
  // Declared last so that it is destroyed first: it holds a reference to the backend and a sender
  // made over the kitchen work.
  std::unique_ptr<OrderSession> session_;
};

}  // namespace

std::unique_ptr<OrderDayPart> makeOrderSessionPart(OrderPartInputs inputs, supabase::SupabaseClient& client,
                                                   Clock& clock, TimerFactory& timers) {
  return std::make_unique<OrderSessionPart>(std::move(inputs), client, clock, timers);
}

void provideOrderSession(StoreProviders& providers, StoreSession& session) {
  if (auto* part = dynamic_cast<OrderDayPart*>(session.orders())) {
    providers.provide(part->session());
    providers.provide(part->backend());
    if (KitchenWork* work = part->kitchenWork()) providers.provide(*work);
  }
}

}  // namespace kestrio
