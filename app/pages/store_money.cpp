#include "app/pages/store_money.h"

#include <QPointer>

#include "app/apps/payments/services/card_sale_lease.h"
#include "app/apps/payments/services/online_charge_void.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/kitchen/self_service_kitchen_duty.h"
#include "app/services/messages/msg_session.h"
#include "app/services/messages/staff_notices.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/orders/order_session.h"
#include "app/state/setting_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/store_task_owner.h"
#include "app/store/store_session.h"

namespace kestrio {

namespace {

QString staffNoticeStation(SettingSession* scanAndOrder) {
  if (!scanAndOrder) return {};
  const Json doc = scanAndOrder->curr();
  const Json station = doc.is_object() ? doc.value("data", Json::object()).value("auto_station", Json()) : Json();
  return station.is_string() ? QString::fromStdString(station.get<std::string>()) : QString();
}

}  // namespace

void provideStoreMoney(StoreProviders& providers, StoreSession& session) {
  StoreProviders* all = &providers;
  StoreTaskOwner* tasks = &session.tasks();
  providers.provideLazy<PaymentRecorder>([all, tasks]() -> std::unique_ptr<PaymentRecorder> {
    OrderSession* orders = all->read<OrderSession>();
    if (!orders) return nullptr;
    CompletionServices completion{all->read<GiftCardService>(), all->read<CouponService>(),
                                  all->read<CustomerService>()};
    return std::make_unique<PaymentRecorder>(PaymentRecorder::Deps{*orders, *tasks, completion});
  });
  PaymentRecorder* recorder = providers.read<PaymentRecorder>();
  SelfServiceKitchenDuty* duty = providers.read<SelfServiceKitchenDuty>();
  // A kiosk payment that reaches its order from the box sends the order to the kitchen,
  // and a paid one left unsent by a station that stopped goes out now.
  if (recorder && duty)
    recorder->setAfterKeptPaid([duty = QPointer<SelfServiceKitchenDuty>(duty)](const std::string& orderId, int) {
      if (duty) duty->sendInBackground(orderId);
    });
  // One card run per order across the store's stations, where the backend answers.
  if (auto* client = providers.read<supabase::SupabaseClient>(); recorder && client) {
    const QString storeId = session.storeId();
    providers.provideLazy<BackendCardSaleLease>(
        [client, storeId] { return std::make_unique<BackendCardSaleLease>(storeId, *client); });
    recorder->setCardSaleLease(providers.read<BackendCardSaleLease>());
    // A guest's online card charge is given back through the gateway that took it.
    providers.provideLazy<BackendOnlineChargeVoids>(
        [client, storeId] { return std::make_unique<BackendOnlineChargeVoids>(storeId, *client); });
    recorder->setOnlineChargeVoids(providers.read<BackendOnlineChargeVoids>());
  }
  // What needs staff goes to the station that takes guest orders in, where they watch.
  if (recorder) {
    SettingSession* scanAndOrder = session.context() ? session.context()->session("scan_and_order_admin") : nullptr;
    recorder->setTellStaff([all, scanAndOrder, tasks](Json header) {
      MsgSession* messages = all->read<MsgSession>();
      if (!messages || tasks->closing()) return;
      tasks->start(QStringLiteral("staff notice"),
                   StaffNotices::send(*messages, staffNoticeStation(scanAndOrder), std::move(header)));
    });
  }
  if (recorder) {
    // The order actions' voids give money back through the same recorder.
    if (auto* services = providers.read<OrderUiServices>()) services->recorder = recorder;
    recorder->flushInBackground();
  }
  if (duty) duty->sweep();
}

}  // namespace kestrio
