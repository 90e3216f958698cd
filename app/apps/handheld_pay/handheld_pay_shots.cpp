// Renders the handheld pay cover (with the new-order sheet), the order page with its
// three pay buttons, the gift-card dialog with a balance, the cash confirmation and the
// processing overlay offscreen in the modern and dark themes: handheld_pay_shots <folder>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/apps/ecr/test/ecr_station.h"
#include "app/apps/handheld_pay/handheld_gift_card_dialog.h"
#include "app/apps/handheld_pay/handheld_pay_cover_page.h"
#include "app/apps/handheld_pay/handheld_pay_order_page.h"
#include "app/apps/orders/ticket/test/shot_support.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/orders/order_session.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

using testing::OrderFixture;

// Sets the theme and then the style drawn from the same theme data. Dialogs get their own call in
// addition to the window's.
void handheldShotTheme(QWidget& w, const QString& theme) {
  const ThemeData& data = getThemeData(theme);
  applyTheme(&w, data);
  ui::applyStyle(&w, ui::paletteFor(data));
}

Json handheldShotOrder(kestrio::testing::PayStation& s, const char* kind, int seq, double price, Json extra) {
  Json order = OrderFixture(kind).line(price, "0.00", 1, {{"name", "Chicken Bowl"}}).line(3.5, "0.00", 2, {{"name", "Iced Tea"}}).json();
  order["daily_seq"] = seq;
  order["y_m_d"] = s.orders->currentBizDate();
  order["open"] = true;
  // The merge comes last, so extra can override anything set above. It merges nested objects key
  // by key: a table name under data is added beside the fixture's lines instead of replacing them.
  order.merge_patch(extra);
  return order;
}

// Finds a dialog that a page opened by itself, by object name among the visible top-level windows.
// Null means it is not on screen at the moment of the call, so the caller waits a little first.
QDialog* handheldShotDialog(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QLatin1String(name)) return d;
  return nullptr;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  using namespace kestrio;
  // This has to run before the QApplication is built, because Qt picks its platform plugin in that
  // constructor.
  shots::preferOffscreen();
  QApplication app(argc, argv);
  const QString out = shots::outputFolder(argc, argv);
  // Collects failed shots over both themes and becomes the exit code, so 0 means that every
  // picture was made.
  int failures = 0;
  for (const QString theme : {"modern", "dark"}) {
    // A new station for each theme keeps what the first round did to the orders out of the second
    // round's pictures.
    kestrio::testing::PayStation s;
    (void)awaitTask(s.context->setStation(QStringLiteral("pos")));
    s.setDocument("handheld_pay_admin", {"data", "allow_cash"}, true);
    s.setDocument("handheld_pay_admin", {"data", "allow_giftcard"}, true);
    s.setDocument("payment", {"data", "pos"}, Json{{"pax", true}});
    s.putPricedOrder("o1", handheldShotOrder(s, "dinein", 14, 12.0,
                                             Json{{"server", "Maya"}, {"data", {{"table_name", "12"}}}}));
    s.putPricedOrder("o2", handheldShotOrder(s, "togo", 13, 9.0, Json{{"cashier", "Leo"}}));
    s.putPricedOrder("o3", handheldShotOrder(s, "delivery", 11, 21.0, Json{{"data", {{"customer", {{"name", "Ana Ruiz"}}}}}}));
    // Paid online: its row says so and offers no Pay.
    Json online = handheldShotOrder(s, "online", 9, 15.5, Json::object());
    // Only the pay entry is taken from the second fixture; the order keeps its own lines. The 22.5
    // matches those lines: 15.5 plus two times 3.5.
    online["data"]["pay"] = OrderFixture("online").payment("ONLINE", 22.5).json()["data"]["pay"];
    s.putPricedOrder("o4", std::move(online));

    // The cover, then its new-order sheet over it.
    {
      QWidget window;
      window.resize(420, 820);
      auto* layout = new QVBoxLayout(&window);
      layout->setContentsMargins(0, 0, 0, 0);
      ui::setRole(&window, "page");
      window.setAttribute(Qt::WA_StyledBackground);
      handheldShotTheme(window, theme);
      HandheldPayCoverDeps deps;
      deps.store = s.context.get();
      deps.orders = s.orders.get();
      auto* cover = new HandheldPayCoverPage(s.context->storeId(), deps);
      layout->addWidget(cover);
      failures += shots::shoot(window, out + QStringLiteral("/handheld_pay_cover_%1.png").arg(theme), theme);
      // The call returns with the sheet open, so the code can go on to theme it, grab it and close
      // it.
      QDialog* sheet = cover->_showNewOrderSheet();
      handheldShotTheme(*sheet, theme);
      shots::wait(300);
      // The sheet is a window of its own and is missing from the grab of the cover window. The
      // picture is therefore put together by hand: the cover, a half-dark veil over it, then the
      // sheet along the bottom edge.
      QPixmap shot = window.grab();
      {
        // The inner block ends the painter before the pixmap is saved.
        QPainter p(&shot);
        p.fillRect(shot.rect(), QColor(0, 0, 0, 90));
        const QPixmap part = sheet->grab();
        // The sheet's top edge is the picture's height less its own: at 820 and 400 pixels it
        // would start at 420.
        p.drawPixmap(0, shot.height() - part.height(), part);
      }
      failures += shot.save(out + QStringLiteral("/handheld_pay_new_order_%1.png").arg(theme)) ? 0 : 1;
      sheet->reject();
    }

    // The order page with its three buttons, the cash confirmation and the overlay.
    {
      // Declared before the window and the page, so it is destroyed after them; the context built
      // below refers to it.
      kestrio::testing::RecordingPax pax;
      // The sale takes 1500 ms and the processing shot is taken after 300 ms, so the overlay is
      // still up when it is grabbed.
      pax.saleDelayMs = 1500;
      QWidget window;
      window.resize(420, 820);
      auto* layout = new QVBoxLayout(&window);
      layout->setContentsMargins(0, 0, 0, 0);
      ui::setRole(&window, "page");
      window.setAttribute(Qt::WA_StyledBackground);
      handheldShotTheme(window, theme);
      OrderPageEnv env;
      env.store = s.context.get();
      env.orders = s.orders.get();
      env.tasks = &s.tasks;
      env.snacks = &s.snacks;
      env.go = [](const QString&, const QVariant&) {};
      env.payContext = [&] {
        PayPanelContext c = s.panelContext();
        c.ecr.paxService = [&] { return kestrio::testing::forwardTo(pax); };
        return c;
      };
      HandheldPayDeps deps;
      // The dialogs are replaced by coroutines that answer at once, since nobody is there to close
      // a real one and the card flow would stay waiting.
      deps.tipDialog = [](QWidget*, std::vector<double>, double) -> QCoro::Task<std::optional<double>> {
        co_return 3.0;
      };
      deps.signatureWithTipDialog = [](QWidget*, std::vector<double>,
                                       double) -> QCoro::Task<std::optional<HandheldSignatureResult>> {
        co_return std::nullopt;
      };
      deps.successDialog = [](QWidget*, HandheldPaySuccess) -> QCoro::Task<> { co_return; };
      auto* page = new HandheldPayOrderPage(env, s.context->storeId(), QStringLiteral("o1"), deps);
      layout->addWidget(page);
      failures += shots::shoot(window, out + QStringLiteral("/handheld_pay_order_%1.png").arg(theme), theme);

      // The flow is started but not awaited yet: it stops at its confirmation, which has to be
      // photographed and closed first. Awaiting it here would wait for a dialog that nobody
      // answers.
      QCoro::Task<> cash = page->_handleCashPayment();
      shots::wait(200);
      if (QDialog* confirm = handheldShotDialog("handheldCashConfirm")) {
        failures += shots::shoot(*confirm, out + QStringLiteral("/handheld_pay_cash_confirm_%1.png").arg(theme), theme);
        confirm->reject();
      } else {
        // A confirmation that did not appear counts as a failed shot, and the run goes on with the
        // next picture.
        ++failures;
      }
      // The flow must end before the card payment starts on the same page.
      QCoro::waitFor(std::move(cash));

      QCoro::Task<> card = page->_handleCreditCardPayment();
      shots::wait(300);
      failures += shots::shoot(window, out + QStringLiteral("/handheld_pay_processing_%1.png").arg(theme), theme);
      // Cancelling takes the place of a user ending the sale; if the overlay or its button is not
      // found, the flow runs on to its own end.
      if (QWidget* overlay = handheld_pay::processingOverlay(&window))
        if (auto* cancel = overlay->findChild<QPushButton*>(QStringLiteral("processingCancel"))) cancel->click();
      QCoro::waitFor(std::move(card));
      // Gives background tasks up to five seconds to finish before the page, the terminal and the
      // lambdas they may use go out of scope.
      QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000);
    }

    // The gift-card dialog with a card found.
    {
      kestrio::testing::PayBackend backend;
      // The canned reply describes an active card with 30 on it, less than the 43 passed to the
      // dialog below, so the card cannot cover the order.
      backend.balance = {200, R"([{"found":true,"active":true,"balance":30}])"};
      GiftCardService cards(QStringLiteral("org"), s.context->storeId(), *backend.client);
      QWidget backdrop;
      handheldShotTheme(backdrop, theme);
      // The backdrop is the dialog's parent and deletes it at the end of the block. The card
      // service is declared earlier and so outlives both.
      auto* dialog = new HandheldGiftCardDialog(cards, "o1", 43.0, &backdrop);
      handheldShotTheme(*dialog, theme);
      dialog->show();
      dialog->cardField()->setText(QStringLiteral("6006491234567890"));
      // The search is awaited so that the balance has arrived before the shot.
      QCoro::waitFor(dialog->searchCard());
      failures += shots::shoot(*dialog, out + QStringLiteral("/handheld_pay_gift_card_%1.png").arg(theme), theme);
      dialog->cancelButton()->click();
    }
  }
  return failures;
}
