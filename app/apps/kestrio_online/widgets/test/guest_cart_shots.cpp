// Writes the guest cart's screenshots in the modern, cafe and dark themes over a real
// guest session: the cart pane with its tip row, and the ticket summary as "Send Order",
// "Checkout", the pay options and "Paid", and the one-time-code gate's three stages.
// guest_cart_shots <output folder>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/widgets/cart_pane.h"
#include "app/apps/online_order/widgets/otp_gate.h"
#include "app/services/otp/one_time_code_client.h"
#include "app/widgets/sms_disclosure.h"
#include "app/apps/kestrio_online/widgets/test/guest_menu_fixture.h"
#include "app/state/store/test/fake_clock.h"
#include "app/theme/theme_data.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Runs a local event loop for the given time, so timers, coroutines that resume through the event
// loop and repaints get their turn. A plain sleep would block all of them and the grabs would show
// unfinished widgets.
void guestCartShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Answers the gateway question, and the quote when one is set.
class GuestCartShotsBackend final : public GuestPaymentBackend {
 public:
  // Sent back as cc_gateway_configured. The summary_not_configured look is the one that turns it
  // off.
  bool configured = true;
  // Null by default, which makes the quote call throw. The summary_quoted look fills it in.
  Json quote;
  // Ignores both the function name and its arguments: each rpc gets the gateway answer.
  QCoro::Task<Json> rpc(QString, Json) override {
    Json answer{{"payment_gateway", "magensa"}, {"cc_gateway_configured", configured}};
    co_return answer;
  }
  // A charge is refused because the total moved to 38.91.
  QCoro::Task<Reply> invoke(QString function, Json) override {
    // The throw happens inside the coroutine, so the caller meets the exception when it awaits the
    // task, as it would a failed request.
    if (function == QLatin1String("guest-order-quote")) {
      if (quote.is_null()) throw std::runtime_error("no quote in this look");
      Reply quoted{200, quote};
      co_return quoted;
    }
    if (function != QLatin1String("magensa-checkout")) throw std::runtime_error("not in screenshots");
    // The quoted look was told 36.07, so 38.91 is 2.84 more than the guest agreed to. The 409
    // status and amount_due carry that news.
    Reply moved{409, Json{{"success", false}, {"error", "a price changed: please review your cart"},
                          {"amount_due", "38.91"}}};
    co_return moved;
  }
};

// Nobody is signed in, and each send or verify call finishes at once with a default OtpReply. That
// is enough to move the gate through its stages without a service.
class GuestCartShotsCodes final : public OneTimeCodeClient {
 public:
  std::optional<OtpAccount> signedInAccount() const override { return std::nullopt; }
  QCoro::Task<OtpReply> sendEmailCode(QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> sendSmsCode(QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> verifyEmailCode(QString, QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> verifySmsCode(QString, QString) override { co_return OtpReply{}; }
};

// Adding the child to the layout makes the host its parent, so the returned pointer owns the whole
// tree and callers must not delete the child. The background rule names the host's object name,
// which keeps it off the widgets inside.
std::unique_ptr<QWidget> guestCartShotsHost(const QString& theme, QWidget* child, QSize size) {
  auto host = std::make_unique<QWidget>();
  host->setObjectName(QStringLiteral("guestShotHost"));
  auto* v = new QVBoxLayout(host.get());
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(child);
  ui::applyStyle(host.get(), ui::paletteFor(theme),
                 QStringLiteral("#guestShotHost { background: %1; }").arg(ui::css(getThemeData(theme).pageBackground())));
  host->resize(size);
  host->show();
  return host;
}

// Counts images that could not be saved and expected dialogs that did not appear. It goes on after
// a failure, so one bad look does not cost the others, and turns the count into exit status 0 or
// 1.
int guestCartShots(const QString& out) {
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("cafe"), QStringLiteral("dark")}) {
    // The rows below are filled by position: sent, paid, payBefore, creditPay, cashPay,
    // configured, then the tip presets. A new flag must go in the same place in the struct and in
    // each row.
    struct Look {
      const char* name;
      bool sent, paid, payBefore, creditPay, cashPay, configured;
      std::vector<int> presets;
    } looks[] = {
        {"cart_tip", false, false, false, true, true, true, {15, 18, 20, 25}},
        {"summary_send", false, false, false, true, true, true, {}},
        {"summary_checkout", false, false, true, true, true, true, {}},
        {"summary_quoted", false, false, true, true, true, true, {}},
        {"summary_pay_options", true, false, false, true, true, true, {}},
        {"summary_not_configured", true, false, false, true, true, false, {}},
        {"summary_paid", true, true, false, true, true, true, {}},
    };
    for (const Look& look : looks) {
      // A new session and store for each look, so lines marked as sent or paid in one do not show
      // up in the next.
      testing::GuestMenuFixture g;
      QCoro::waitFor(g.context->setTheme(theme));
      // One ramen at 12.50 and two udon at 9.00 make 30.50, the subtotal of the quote below. With
      // the 3.05 fee and 2.52 tax that gives its 36.07, so changing these lines means changing the
      // quote too.
      const std::string ramen = g.add("c-noodle", "ramen");
      g.add("c-noodle", "udon", 2);
      if (look.sent || look.paid) {
        for (const std::string& id : {ramen}) g.editLine(id, [](Json& l) { l["submitted"] = true; });
        // Marks both lines as submitted and, for the paid look, adds an approved payment. Waiting
        // for the edit means the pane is built on the finished order.
        QCoro::waitFor(g.session->editOrder(
            g.orderId(),
            [&](Json& o) {
              for (Json& l : o["data"]["details"]) l["submitted"] = true;
              if (look.paid) o["data"]["pay"] = Json::array({Json{{"status", "APPROVED"}, {"gateway", "magensa"}}});
            },
            -1));
      }
      // Declared before the host, and so destroyed after it. The pane gets a raw pointer to this
      // backend and references into the fixture, and needs them for as long as it lives.
      GuestCartShotsBackend backend;
      backend.configured = look.configured;
      // The backend's quote of the same cart: its service fee and tax replace the estimate.
      if (QByteArray(look.name) == "summary_quoted")
        backend.quote = Json{{"subtotal", "30.50"}, {"discount", "0.00"},
                             {"fees", {{{"key", "service"}, {"name", "Dine-in Service"}, {"amount", "3.05"}}}},
                             {"service_charge", "0.00"}, {"tax", "2.52"}, {"tip", "0.00"},
                             {"grand_total", "36.07"}, {"paid", "0.00"}, {"amount_due", "36.07"}};
      ScanAndOrderCartPane::Inputs in;
      in.orderId = g.orderId();
      in.storeId = "s1";
      in.phoneLast4 = ScanAndOrderCartPane::phoneLast4("(555) 123-4567");
      in.creditPay = look.creditPay;
      in.cashPay = look.cashPay;
      in.payBeforeOrder = look.payBefore;
      in.tipPresets = look.presets;
      ScanAndOrderTicketSummary::Deps deps;
      deps.backend = &backend;
      // Hands over card details at once, whatever the amount, so a click on pay goes on to the
      // backend without anyone filling in a form.
      deps.cardFields = [](double) -> QCoro::Task<std::optional<GuestCardFields>> {
        co_return GuestCardFields{{"card_number", "4111111111111111"}, {"expiration", "1229"}, {"cvv", "123"},
                                  {"card_holder_name", "Ada Guest"}};
      };
      auto host = guestCartShotsHost(theme, new ScanAndOrderCartPane(*g.session, *g.context, in, std::move(deps)),
                                     QSize(420, 760));
      // Gives the gateway answer and the quote time to arrive and be drawn before the grab.
      guestCartShotsWait(300);
      failed += !host->grab().save(QDir(out).filePath(QStringLiteral("guest_%1_%2.png").arg(look.name, theme)));
      if (QByteArray(look.name) == "summary_paid") {
        // Once paid the order leaves the cart: what was paid and the lines sent stay to be read.
        if (auto* summary = host->findChild<ScanAndOrderTicketSummary*>())
          emit summary->paymentConfirmed(QStringLiteral("Order #112 paid: $36.07"),
                                         {QStringLiteral("2 × Spring Rolls"), QStringLiteral("1 × Beef Pho")});
        // Reuses the same inputs with just the order id cleared, after the confirmation signal has
        // gone out. The pane then has no order, and the second image shows what it keeps from that
        // signal.
        in.orderId.reset();
        if (auto* pane = host->findChild<ScanAndOrderCartPane*>()) pane->setInputs(in);
        guestCartShotsWait(300);
        failed += !host->grab().save(QDir(out).filePath(QStringLiteral("guest_cart_paid_%1.png").arg(theme)));
      }
      if (QByteArray(look.name) == "summary_quoted") {
        // The charge meets a moved total: the guest is asked to confirm the new one.
        auto* summary = host->findChild<ScanAndOrderTicketSummary*>();
        if (summary && summary->mainButton()) summary->mainButton()->click();
        guestCartShotsWait(300);
        QDialog* asked = nullptr;
        for (QDialog* d : host->findChildren<QDialog*>())
          if (d->isVisible() && !d->inherits("MagensaCardFormDialog")) asked = d;
        // No visible question counts as a failure, so a summary that accepts the moved total
        // silently makes the run exit with 1.
        if (!asked) {
          ++failed;
        } else {
          failed += !asked->grab().save(QDir(out).filePath(QStringLiteral("guest_new_total_%1.png").arg(theme)));
          // Declining ends the question. The short wait that follows lets the code behind it
          // finish while the backend, the session and the host still exist.
          asked->reject();
        }
        guestCartShotsWait(50);
      }
    }
  }
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("cafe"), QStringLiteral("dark")}) {
    for (const char* stage : {"method", "phone", "code"}) {
      // The codes and the clock are handed to the gate as raw pointers, so both are declared
      // before the host that owns it.
      GuestCartShotsCodes codes;
      testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0))};
      OnlineOrderOtpGate::Deps d;
      d.codes = &codes;
      d.timers = &clock;
      d.websiteBase = "https://kestrio.app";
      auto* gate = new OnlineOrderOtpGate("Noodle Bar", {}, d);
      auto host = guestCartShotsHost(theme, gate, QSize(420, 620));
      // Each stage builds on the one before: "method" is shot as opened, "phone" picks the phone
      // and fills in a number, and "code" goes on from there to send.
      if (QByteArray(stage) != "method") {
        gate->phoneButton()->click();
        gate->contactField()->setText("+1 (555) 123-4567");
      }
      if (QByteArray(stage) == "code") {
        gate->consent()->setValue(true);
        // The signal is emitted by hand after the value is set and before send is clicked, so
        // listeners have heard of the consent by then.
        emit gate->consent()->changed(true);
        gate->sendButton()->click();
        guestCartShotsWait(50);
        // Moves the gate's timers four seconds on without a real wait, so the image does not
        // depend on how fast the run is.
        clock.advanceSecs(4);
        gate->codeField()->setText("1234");
      }
      guestCartShotsWait(300);
      failed += !host->grab().save(QDir(out).filePath(QStringLiteral("guest_otp_%1_%2.png").arg(stage, theme)));
    }
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin while it is built. With
  // offscreen the run needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  // Creates the folder and its parents, because saving an image does not. The default path is
  // relative to the working directory.
  QDir().mkpath(out);
  return kestrio::guestCartShots(out);
}
