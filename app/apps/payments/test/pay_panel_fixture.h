#pragma once
// A station for the pay panel's tests: its store context from the demo documents, an
// order session that keeps orders locally, the customer display's channel, a recording
// printer seam and snack sink, and the panel widget the dialogs open over.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/services/messages/test/offline_msg_station.h"
#include "app/services/receipts/pay_panel_printing.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_task_owner.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/utils/map_path.h"

namespace kestrio {
class CustomerService;
class GiftCardService;
class OrderBackend;
class OrderSession;
}  // namespace kestrio

namespace kestrio::testing {

class RecordingPrinting final : public PayPanelPrinting {
 public:
  // "receipt", "receipt:skip_merchant", "merchant", "customer", "drawer", in call order.
  std::vector<std::string> calls;
  bool hasPrinter = true;
  bool failing = false;  // every call throws, as a transport error does
  bool customerRefused = false;  // the customer's copy alone is not printed
  // Runs as each call starts, with its name (a test takes the screen away there).
  std::function<void(const std::string& call)> onCall;

  QCoro::Task<bool> printReceipt(Json ticket, Json overrides) override;
  QCoro::Task<bool> printMerchantCopy(Json ticket, std::optional<std::string> paymentId) override;
  QCoro::Task<bool> printCustomerCopy(Json ticket, std::optional<std::string> paymentId) override;
  QCoro::Task<bool> openDrawer() override;
};

class RecordingSnacks final : public SnackSink {
 public:
  std::vector<QString> messages;
  std::vector<SnackBar> bars;  // whole, so a test can use a snack's action
  void showSnackBar(SnackBar snack) override {
    messages.push_back(snack.message);
    bars.push_back(std::move(snack));
  }
};

// The documents of the context by key, as the order session reads them.
std::function<Json(const std::string& key)> documentReader(StoreContext& context);

struct PayStation : OfflineMsgStation {
  // A station whose orders go to a real backend: its store, its order backend, and the
  // folder of another station's box to start from (a restart of that station).
  struct Backed {
    std::string storeId;
    std::unique_ptr<OrderBackend> orderBackend;
    QString boxFrom;
  };
  PayStation();
  explicit PayStation(Backed backed);
  ~PayStation();

  // Stores the ticket as it is (not priced) under `id`.
  void putOrder(const std::string& id, Json order);
  // Stores the order priced by the session (an empty edit).
  void putPricedOrder(const std::string& id, Json order);
  void setDocument(const std::string& key, const JsonPath& path, Json value);
  // The station "pos", its display enabled and paired with "disp" in the given pay mode.
  void pairDisplay(const char* payMode);
  // With the station's recorder, over the gift-card and customer services set then.
  PayPanelContext panelContext();
  PaymentRecorder& recorder();
  std::unique_ptr<PayPanelLogic> panel(const std::string& orderId, int idx, std::int64_t balanceCents);
  // Status words sent to the paired display, in order.
  std::vector<std::string> displayStatuses() const;

  QTemporaryDir dir;
  FakeStoreBackend storeBackend;
  std::unique_ptr<OrderBackend> orderBackend;  // unless backed, never reached: orders stay local
  std::unique_ptr<StoreContext> context;
  std::unique_ptr<OrderSession> orders;
  RecordingPrinting printing;
  RecordingSnacks snacks;
  // The store's task owner and recorder of money outcomes.
  StoreTaskOwner tasks;
  std::unique_ptr<PaymentRecorder> recorder_;
  std::unique_ptr<QWidget> widget;
  std::vector<Json> events;
  // Handed to the panels made afterwards.
  GiftCardService* giftCards = nullptr;
  CustomerService* customers = nullptr;
};

// A backend that answers the balance, transaction and customer calls from fields.
struct PayBackend {
  supabase::testing::FakeResponse balance{200, R"([{"found":true,"active":true,"balance":50}])"};
  supabase::testing::FakeResponse transact{200, R"([{"success":true,"message":"ok","tx_id":"t-1"}])"};
  supabase::testing::FakeResponse customer{200, R"([{"phone":"5551234567","point":125,"pvt_msg":"VIP"}])"};
  supabase::testing::FakeResponse counters{200, R"([{"success":true,"point":2}])"};
  // Run as a gift-card transaction or a points change arrives, before it is answered.
  std::function<void()> onTransact;
  std::function<void()> onCounters;
  supabase::testing::FakeHttpServer server{[this](const supabase::testing::RecordedRequest& r) {
    if (r.path() == "/rest/v1/rpc/giftcard_check_balance") return balance;
    if (r.path() == "/rest/v1/rpc/giftcard_transact") {
      if (onTransact) onTransact();
      return transact;
    }
    if (r.path() == "/rest/v1/rpc/customer_add_counters") {
      if (onCounters) onCounters();
      return counters;
    }
    if (r.path() == "/rest/v1/customer_tb") return customer;
    if (r.path() == "/rest/v1/giftcard_tb") return supabase::testing::FakeResponse{200, "[]"};
    return supabase::testing::FakeResponse{404, R"({"message":"no such path"})"};
  }};
  std::unique_ptr<supabase::SupabaseClient> client;

  PayBackend();
  // The body of the last request to the path, null when none went there.
  Json lastBody(const QByteArray& path) const;
};

// The open dialog of type T, once the event loop has shown it (null after a while).
template <class T>
T* waitForDialog(int ms = 3000);
QWidget* findTopLevel(const char* className, int ms = 3000);

template <class T>
T* waitForDialog(int ms) {
  return qobject_cast<T*>(findTopLevel(T::staticMetaObject.className(), ms));
}

// Runs the event loop until the task ends.
void finish(QCoro::Task<> task);

}  // namespace kestrio::testing
