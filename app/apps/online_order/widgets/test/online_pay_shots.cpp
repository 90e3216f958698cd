// Writes the online payment step's and the order confirmation's screenshots in the
// ordering site's look: the step with the Magensa card fields and with "Pay in Store",
// and the confirmation with its receipt section in each of its modes.
// online_pay_shots <output folder>
#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/widgets/test/guest_menu_fixture.h"
#include "app/apps/online_order/widgets/payment_step.h"
#include "app/apps/online_order/widgets/receipt_step.h"
#include "app/theme/online_order_theme.h"
#include "app/widgets/sms_disclosure.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Lets queued tasks, layout and painting run for the given real time before the next step looks at
// the widgets.
void payShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The store's gateway answer; nothing else is asked before a press.
class PayShotsBackend final : public GuestPaymentBackend {
 public:
  Json gateway;
  // Gives the same answer to any procedure, whatever its name or arguments. The answer is whatever
  // gateway holds when the call runs.
  QCoro::Task<Json> rpc(QString, Json) override {
    Json answer = gateway;
    co_return answer;
  }
  QCoro::Task<Reply> invoke(QString, Json) override { throw std::runtime_error("no calls in the screenshots"); }
};

// A host in the site's look, sized to what it holds.
std::unique_ptr<QWidget> payShotsHost(QWidget* child) {
  auto host = std::make_unique<QWidget>();
  // The style rule below selects by this name, so the two must stay the same or the page
  // background is lost.
  host->setObjectName(QStringLiteral("payShotHost"));
  auto* v = new QVBoxLayout(host.get());
  v->setContentsMargins(0, 0, 0, 0);
  // The host takes over the child here, so releasing the returned pointer deletes both.
  v->addWidget(child);
  const ThemeData& theme = onlineOrderTheme();
  ui::applyStyle(host.get(), ui::paletteFor(theme),
                 QStringLiteral("#payShotHost { background: %1; }").arg(ui::css(theme.pageBackground())));
  return host;
}

// Sizes the host in two passes. It is first shown at the final width of 420, so that the layout
// settles and the size hint is real, and then gets the hinted height but no less than 420: a hint
// of 300 gives 420, one of 610 gives 610.
bool payShotsSave(QWidget* host, const QString& path) {
  host->resize(420, 200);
  host->show();
  payShotsWait(60);
  host->resize(420, std::max(420, host->sizeHint().height()));
  // Takes the focus away so that no text cursor or focus frame gets into the picture.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  payShotsWait(60);
  return host->grab().save(path);
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  using namespace kestrio;
  // Comes before the QApplication, which reads the platform when it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);

  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box = LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public");
  testing::FakeStoreBackend storeBackend;
  storeBackend.onlineSettings = Json{{"settings",
                                      {{"store_name", "Noodle Bar"},
                                       {"store_phone", "(217) 555-0100"},
                                       {"store_addr1", "100 Main St"},
                                       {"store_city", "Springfield"},
                                       {"store_state", "IL"},
                                       {"store_zip", "62701"}}},
                                     {"menu", {{"menu", Json::object()}, {"modifier", Json::object()}}},
                                     {"order_template", {{"data", {{"order", Json::object()}}}}}};
  PublicStoreContext context(box, "s1", storeBackend);
  QCoro::waitFor(context.load());
  testing::GuestMenuFixtureBackend orders;
  OnlineOrderSession session(box, context, orders, "s1");
  (void)awaitTask(session.load());
  session.getCurrentOnlineOrder();
  const std::string orderId = session.currentOrderId().value_or("");
  // Puts the lines into the order and waits until the edit is done, because the amounts below are
  // written onto a copy of the result.
  QCoro::waitFor(session.editOrder(
      orderId,
      [](Json& o) {
        o["data"]["details"] = Json::array(
            {Json{{"id", "l1"}, {"kind", "ITEM"}, {"name", "Tonkotsu Ramen"}, {"count", 2}, {"unit_price", "13.50"}, {"price", 13.5}},
             Json{{"id", "l2"}, {"kind", "ITEM"}, {"name", "Pork Gyoza"}, {"count", 1}, {"unit_price", "6.25"}, {"price", 6.25}}});
      },
      -1));
  {
    // Amounts as a priced web order carries them, with its fees.
    Json o = *session.getById(orderId);
    Json& b = o["data"]["order"];
    // The amounts agree with the lines: 2 x 13.50 + 6.25 = 33.25, and with the 1.00 fee and 2.74
    // tax the total is 36.99. Change a line and these have to follow, since they are written here
    // by hand. The edit is on a copy and reaches the session only through replaceOrder.
    b["sub_total"] = "33.25";
    b["fee"] = {{"data", {{"online", {{"name", "Online Fee"}, {"amount", "1.00"}}}}}};
    b["tax"] = {{"total", "2.74"}};
    b["balance"] = "36.99";
    b["grand_total"] = "36.99";
    o["kind"] = "pickup";
    o["service_kind"] = "ASAP";
    session.replaceOrder(orderId, o);
  }

  int failed = 0;
  PayShotsBackend backend;
  // The backend is shared by all payment shots, so its gateway answer is set before the step that
  // will ask for it is built.
  const auto paymentShot = [&](const char* name, Json gateway, bool fill) {
    backend.gateway = std::move(gateway);
    OnlineOrderPaymentStep::Inputs in;
    in.orderId = QString::fromStdString(orderId);
    in.storeId = "s1";
    in.creditPay = true;
    in.cashPay = true;
    in.customerName = "Ada Guest";
    OnlineOrderPaymentStep::Deps d;
    d.session = &session;
    d.store = &context;
    d.backend = &backend;
    auto* step = new OnlineOrderPaymentStep(std::move(in), std::move(d));
    auto host = payShotsHost(step);
    host->show();
    payShotsWait(60);
    if (fill) {
      // Typed key by key, so the fields handle the digits as they would a guest's typing.
      QTest::keyClicks(step->cardNumberField(), "4111111111111111");
      QTest::keyClicks(step->expiryField(), "1229");
      QTest::keyClicks(step->cvvField(), "123");
    }
    failed += !payShotsSave(host.get(), QDir(out).filePath(QStringLiteral("online_pay_%1.png").arg(name)));
  };
  paymentShot("magensa", Json{{"payment_gateway", "magensa"}, {"cc_gateway_configured", true}}, true);
  {
    // Turns the same order into a scheduled delivery with an address. The first payment shot is
    // already saved as a pickup; the second one and the receipts below see the delivery.
    Json o = *session.getById(orderId);
    o["kind"] = "delivery";
    o["service_kind"] = "SCHEDULED";
    o["service_time"] = "2026-12-17 18:30:00";
    o["data"]["customer"] = {{"addr1", "12 Oak Ave"}, {"addr2", "Apt 4B"}, {"city", "Springfield"},
                             {"state", "IL"},         {"zip", "62704"}};
    session.replaceOrder(orderId, o);
  }
  paymentShot("pay_in_store", Json{{"payment_gateway", "magensa"}, {"cc_gateway_configured", false}}, false);

  // Without a loaded store the receipt is captured from an empty object.
  const Json storeInfo = context.store() ? *context.store() : Json::object();
  // Captured once for all receipt shots. The daily number is put on a copy, so the session's order
  // stays without it.
  online_receipt::OrderReceiptData receipt = online_receipt::captureReceipt(
      [&] {
        Json o = *session.getById(orderId);
        o["daily_seq"] = 612;
        return o;
      }(),
      storeInfo, "s1", "card");
  struct ReceiptShot {
    const char* name;
    OnlineOrderReceiptStep::Mode mode;
    bool fail;
  };
  // The mode is the one to be pictured, not one that is simply set: "sending", "sent" and
  // "email_error" are reached below by pressing send.
  const ReceiptShot receiptShots[] = {{"choose", OnlineOrderReceiptStep::Mode::choose, false},
                                      {"email", OnlineOrderReceiptStep::Mode::email, false},
                                      {"email_error", OnlineOrderReceiptStep::Mode::email, true},
                                      {"sms", OnlineOrderReceiptStep::Mode::sms, false},
                                      {"sending", OnlineOrderReceiptStep::Mode::sending, false},
                                      {"sent", OnlineOrderReceiptStep::Mode::sent, false}};
  for (const ReceiptShot& s : receiptShots) {
    OnlineOrderReceiptStep::Inputs in;
    in.receiptData = receipt;
    // The offer is shown on an order paid in the store.
    if (s.mode == OnlineOrderReceiptStep::Mode::choose) in.receiptData.paymentMethod = "cash";
    in.emailReceipt = true;
    in.textReceipt = true;
    const bool hold = s.mode == OnlineOrderReceiptStep::Mode::sending;
    const bool fail = s.fail;
    OnlineOrderReceiptStep::Deps d;
    d.websiteBase = "https://kestrio.app";
    // Plays the three outcomes of a send. The hour's sleep keeps the step in "sending" long past
    // the picture, the throw brings up the error text, and returning at once leads to "sent".
    d.send = [hold, fail](bool, QString, Json, QString, QString) -> QCoro::Task<> {
      if (hold) co_await QCoro::sleepFor(std::chrono::hours(1));
      if (fail) throw std::runtime_error("Could not send the receipt: the address was refused");
    };
    auto* step = new OnlineOrderReceiptStep(std::move(in), std::move(d));
    auto host = payShotsHost(step);
    host->show();
    payShotsWait(60);
    if (s.mode == OnlineOrderReceiptStep::Mode::sms) {
      step->setMode(OnlineOrderReceiptStep::Mode::sms);
      QTest::keyClicks(step->contactField(), "(217) 555-0142");
    } else if (s.mode != OnlineOrderReceiptStep::Mode::choose) {
      step->setMode(OnlineOrderReceiptStep::Mode::email);
      QTest::keyClicks(step->contactField(), "ada");
      // The address is made from the typed "ada" and the first chip, before send is pressed.
      step->chips()[0]->click();
      // The plain "email" shot stops at the filled form; the other three press send.
      if (s.mode != OnlineOrderReceiptStep::Mode::email || s.fail) step->sendButton()->click();
    }
    payShotsWait(60);
    failed += !payShotsSave(host.get(), QDir(out).filePath(QStringLiteral("online_receipt_%1.png").arg(s.name)));
  }
  // Any picture that could not be saved, from either step, makes the exit code 1.
  return failed == 0 ? 0 : 1;
}
