#include "tests/chaos/kiosk_screen_station.h"

#include "app/apps/payments/services/card_sale_lease.h"

#include <signal.h>
#include <atomic>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "app/apps/ecr/test/scripted_codepay_peer.h"
#include "app/apps/kiosk/dialogs/payment_success_dialog.h"
#include "app/apps/kiosk/dialogs/signature_dialog.h"
#include "app/apps/kiosk/dialogs/tip_dialog.h"
#include "app/apps/kiosk/order/self_service_order_state.h"
#include "app/apps/kiosk/widgets/self_service_payment.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/services/kitchen/self_service_kitchen_duty.h"
#include "app/services/kitchen/test/printers_fixture.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/payments/gift_card_ledger.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_task_owner.h"
#include "app/state/store/test/fake_store_backend.h"
#include "tests/chaos/journal.h"

namespace kestrio::chaos {
namespace {

std::string screenTextOf(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// "screen-printed": the station stops inside the box transaction that writes the mark of
// the lines sent, which the kitchen send makes once the ticket went to the printer. Other
// writes may come between the send's start and the print (the payment's saved answer, the
// guest's signature on a slow machine): a stop there would come before the print. The box
// writes on its own thread, so both flags are atomic.
std::atomic<bool> g_screenSendStarted{false};
std::atomic<bool> g_screenMarkWritten{false};

int screenOnStatement(unsigned type, void*, void* statement, void*) {
  if (type != SQLITE_TRACE_STMT || !g_screenSendStarted) return 0;
  char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
  if (sql && std::strstr(sql, "\"kitchened\":true")) g_screenMarkWritten = true;
  sqlite3_free(sql);
  return 0;
}

int screenOnCommit(void*) {
  if (g_screenMarkWritten) ::raise(SIGSTOP);
  return 0;
}

int screenInstallCommitHook(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, screenOnStatement, nullptr);
  sqlite3_commit_hook(db, screenOnCommit, nullptr);
  return SQLITE_OK;
}

SelfServiceKitchenDuty::Send armedSend(SelfServiceKitchenDuty::Send send) {
  return [send](Json ticket, std::string id, OrderSession& orders) {
    g_screenSendStarted = true;
    return send(std::move(ticket), std::move(id), orders);
  };
}

// One stroke across the pad, as a finger draws it.
void drawSignature(SignaturePad* pad) {
  const QPointF points[] = {{20, 30}, {60, 50}, {110, 35}};
  const auto send = [pad](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, pad->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(pad, &event);
  };
  send(QEvent::MouseButtonPress, points[0], Qt::LeftButton);
  send(QEvent::MouseMove, points[1], Qt::LeftButton);
  send(QEvent::MouseMove, points[2], Qt::LeftButton);
  send(QEvent::MouseButtonRelease, points[2], Qt::NoButton);
}

// The store's gift cards kept in a file beside the station, so they outlive a kill; a
// movement under a reference done before is answered as done, as the backend answers it.
// "screen-completion": the station stops during the first sold card's load, the card
// loaded and its answer not back, the second card not yet kept or sent.
class FileLedger final : public GiftCardLedger {
 public:
  FileLedger(std::string path, std::string stop) : journal_(std::move(path)), stop_(std::move(stop)) {}
  QCoro::Task<Json> findByCardNumber(std::string number) override {
    for (const Json& r : journal_.read())
      if (r.value("card", "") == number) co_return Json{{"card_number", number}};
    co_return Json(nullptr);
  }
  QCoro::Task<Json> createCard(std::string number, bool, double, GiftCardDetails) override {
    (void)journal_.append(Json{{"t", "card"}, {"card", number}});
    co_return Json{{"card_number", number}};
  }
  QCoro::Task<GiftCardTxResult> transact(std::string number, GiftCardTxType, double amount,
                                         GiftCardTxOptions options) override {
    const std::string ref = options.refNumber.value_or("");
    bool done = false;
    for (const Json& r : journal_.read()) done = done || (r.value("t", "") == "load" && r.value("ref", "") == ref);
    if (!done) (void)journal_.append(Json{{"t", "load"}, {"ref", ref}, {"card", number}, {"amount", amount}});
    if (stop_ == "screen-completion") ::raise(SIGSTOP);
    GiftCardTxResult tx;
    tx.answered = true;
    tx.success = true;
    tx.alreadyDone = done;
    tx.txId = "tx-" + ref;
    tx.newBalance = amount;
    co_return tx;
  }

 private:
  Journal journal_;
  std::string stop_;
};

class QuietSnacks final : public SnackSink {
 public:
  void showSnackBar(SnackBar) override {}
};

// The open store of the kiosk station: its settings (the terminal, the kitchen printer)
// on a local box, the order session against the gateway, the recorder and the kitchen
// duty sending through the store's own send to the loopback printer.
struct ScreenStore {
  explicit ScreenStore(const StationArgs& a)
      : args(a),
        client(stationClient(a.url, a.anonKey, a.authDir)),
        backend(makeSupabaseOrderBackend(*client)),
        session(LocalBox::openFile(a.box, QString::fromStdString(a.station)), a.storeId,
                OrderSession::Deps{*backend, [](const std::string&) { return Json(nullptr); },
                                   [name = a.station] { return name; }, nullptr, nullptr, {}, {}}),
        context(std::make_unique<StoreContext>(LocalBox::openFile(a.box + QStringLiteral(".store"), "store"),
                                               QString::fromStdString(a.storeId), storeBackend)),
        work(KitchenWork::Deps{[this] { return static_cast<const PrintersSettingsSession*>(printers.get()); },
                               [name = a.station] {
                                 KitchenStation s;
                                 s.stationId = QString::fromStdString(name);
                                 return s;
                               },
                               [] { return std::nullopt; }, [] { return Json::object(); }, {}, {}}),
        ledger(a.box.toStdString() + ".giftcards", a.stopMode),
        recorder({session, tasks, {&ledger, nullptr, nullptr}}),
        duty({session, tasks, armedSend(SelfServiceKitchenDuty::storeSend(work)), [name = a.station] { return name; }}) {
    (void)awaitTask(context->load());
    (void)awaitTask(context->setStation(QString::fromStdString(a.station)));
    setKioskStoreDocument(*context, "thirdparty", {"data", "codepay_wlan"},
                          Json{{"ip", "127.0.0.1"}, {"port", peer.port()}, {"timeout", 3000}});
    setKioskStoreDocument(*context, "payment", {"data", a.station}, Json{{"codepay_wlan", true}});
    // The kitchen printer is the driver's: it outlives a killed station.
    printers = testing::loadedPrinters(
        a.box + QStringLiteral(".printers-%1").arg(::getpid()),
        Json{{"kitchen",
              {{"printers", Json::array({Json{{"name", "Grill"},
                                              {"enable", true},
                                              {"printer", {{"type", "network"}, {"ip", "127.0.0.1"},
                                                           {"port", a.printerPort}}}}})}}}});
    // The terminal approves each sale; from its approval the card is charged.
    peer.script = [this](const Json& request) {
      const Json biz = request.value("biz_data", Json::object());
      if (biz.value("trans_type", "") == "1") {
        Journal acks(args.journal.toStdString());
        // "screen-terminal": the station stops while the terminal works on the sale; the
        // card may be charged, and only the reference the terminal got can tell.
        const bool stopping = args.stopMode == "screen-terminal";
        (void)acks.append(Json{{"t", "sale"},
                               {"op", "kiosk"},
                               {"order", orderId},
                               {"approved", !stopping},
                               {"ref", biz.value("merchant_order_no", "")}});
        if (stopping) ::raise(SIGSTOP);
      }
      return testing::ScriptedCodePayPeer::approve(request);
    };
    recorder.setAfterKeptPaid([this](const std::string& id, int) { duty.sendInBackground(id); });
    // The store-wide hold through the gateway, as the store sets it.
    recorder.setCardSaleLease(&lease);
    services.kitchenDuty = &duty;
    page.resize(1280, 800);
    page.show();
  }
  // What the store does as it opens.
  void open() {
    (void)awaitTask(session.load());
    (void)awaitTask(recorder.flush());
    duty.sweep();
    idle();
  }
  // The store's tasks ended and the printer's last connection taken in.
  void idle() {
    for (int i = 0; i < 1000 && tasks.running() > 0; ++i)
      QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(10)));
    for (int i = 0; i < 30; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  OrderPageEnv env() {
    OrderPageEnv e;
    e.store = context.get();
    e.orders = &session;
    e.tasks = &tasks;
    e.services = &services;
    e.snacks = &snacks;
    e.go = [](const QString&, const QVariant&) {};
    e.payContext = [this] {
      PayPanelContext c;
      c.orders = &session;
      c.store = context.get();
      c.snacks = &snacks;
      c.recorder = &recorder;
      c.tasks = &tasks;
      c.panel = &page;
      return c;
    };
    return e;
  }

  StationArgs args;
  std::string orderId;  // the order this run pays
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<OrderBackend> backend;
  OrderSession session;
  testing::FakeStoreBackend storeBackend;
  std::unique_ptr<StoreContext> context;
  std::shared_ptr<PrintersSettingsSession> printers;
  KitchenWork work;
  StoreTaskOwner tasks;
  FileLedger ledger;
  PaymentRecorder recorder;
  BackendCardSaleLease lease{QString::fromStdString(args.storeId), *client};
  SelfServiceKitchenDuty duty;
  testing::ScriptedCodePayPeer peer;
  QuietSnacks snacks;
  OrderUiServices services;
  QWidget page;
};

}  // namespace

std::string kioskScreenLineName(unsigned seed) { return "Kiosk Bowl " + std::to_string(seed); }
std::string kioskScreenCardNumber(unsigned seed, int card) {
  return std::to_string(88 + card) + std::to_string(1000 + seed);
}

int runKioskScreenStation(const StationArgs& a) {
  if (a.stopMode == "screen-printed") sqlite3_auto_extension(reinterpret_cast<void (*)()>(screenInstallCommitHook));
  ScreenStore store(a);
  store.open();
  if (a.ops <= 0) return 0;
  Journal journal(a.journal.toStdString());
  Json overrides{{"source", "kiosk"}};
  const std::string orderId = screenTextOf(awaitTask(store.session.createOrder(a.storeId, overrides, "togo"))["uuid"]);
  const std::string lineId = a.station + "-" + std::to_string(a.seed) + "-line";
  const Json line{{"uuid", lineId},      {"id", lineId},          {"kind", "ITEM"},
                  {"status", "PENDING"}, {"name", kioskScreenLineName(a.seed)}, {"unit_price", "4.00"},
                  {"count", "1"},        {"tax", "0.00"},         {"kitchen", {"Grill"}},
                  {"subs", Json::array()}};
  // With two gift cards sold beside the bowl when the round stops inside the completion.
  // Nothing of them goes to the kitchen.
  const auto card = [&](int n) {
    const std::string id = "gc" + std::to_string(n) + "-" + lineId;
    return Json{{"uuid", id}, {"id", id}, {"kind", "GIFTCARD"}, {"status", "PLACED"},
                {"name", "Gift Card"}, {"unit_price", "25.00"}, {"count", "1"}, {"tax", "0.00"},
                {"gc_card_number", kioskScreenCardNumber(a.seed, n)}, {"gc_amount", 25.0}, {"gc_is_reload", false},
                {"subs", Json::array()}};
  };
  const Json cards = Json::array({card(0), card(1)});
  const bool sellsCard = a.stopMode == "screen-completion";
  const BaseOrderSession::EditFn addLine = [&line, &cards, sellsCard](Json& t) {
    t["data"]["details"].push_back(line);
    if (sellsCard)
      for (const Json& c : cards) t["data"]["details"].push_back(c);
  };
  QCoro::waitFor(store.session.editOrder(orderId, addLine, -1));
  store.orderId = orderId;
  (void)journal.append(Json{{"t", "begin"}, {"op", "kiosk"}, {"order", orderId}});

  // The kiosk screen with the order as its draft.
  auto* state = new SelfServiceOrderState(store.env(), self_service::SelfServiceApp::kiosk, &store.page);
  state->dispatch = [](OrderUiContext, Json) -> QCoro::Task<Json> { co_return Json{{"ok", true}}; };
  state->adoptDraft(orderId);
  // The guest at the kiosk: No Tip, a signature drawn on the pad and confirmed, the
  // success dialog closed, each as the screen's own dialog shows.
  const std::string stop = a.stopMode;
  QTimer guest;
  guest.setInterval(50);
  QObject::connect(&guest, &QTimer::timeout, &store.page, [&store, stop] {
    // One answer a tick: an answer runs the screen on, which may close the others.
    for (TipDialog* tip : store.page.findChildren<TipDialog*>())
      if (tip->isVisible()) return tip->noTipButton()->click();
    for (SignatureDialog* signing : store.page.findChildren<SignatureDialog*>()) {
      if (!signing->isVisible()) continue;
      // The approval is recorded; the guest is at the signature.
      if (stop == "screen-signing") ::raise(SIGSTOP);
      drawSignature(signing->pad());
      return signing->confirmButton()->click();
    }
    for (PaymentSuccessDialog* done : store.page.findChildren<PaymentSuccessDialog*>())
      if (done->isVisible()) return done->bottomButton()->click();
  });
  guest.start();
  SelfServicePayDeps deps;
  QCoro::waitFor(_handlePayment(state, deps));
  store.idle();
  if (stop == "screen-sent") ::raise(SIGSTOP);
  return 0;
}

}  // namespace kestrio::chaos
