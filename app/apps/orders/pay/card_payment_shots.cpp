// Renders the card payment screens offscreen in the modern and dark themes: the order
// pay page with the pay panel and its payment cards, the terminal's processing and
// result dialogs and the Add Tip pad; one PNG each per theme:
//   card_payment_shots <output folder>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/orders/pay/order_pay_page.h"
#include "app/apps/payments/views/card_tip.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

#include "app/apps/orders/ticket/test/shot_support.h"

namespace kestrio {
namespace {

using shots::wait;

using shots::passThrough;

// Theme and style sheet come from the same ThemeData, so the palette fits the theme that was
// applied.
void style(QWidget& w, const QString& theme) {
  const ThemeData& data = getThemeData(theme);
  applyTheme(&w, data);
  ui::applyStyle(&w, ui::paletteFor(data));
}

// Returns 0 when the picture was written and 1 when not, so main can add the results up. The wait
// between show and grab gives layout and painting time to settle. save picks the format from the
// file's suffix and does not create a missing folder.
int shoot(QWidget& w, const QString& file, const QString& theme) {
  style(w, theme);
  w.show();
  wait(300);
  return w.grab().save(file) ? 0 : 1;
}

std::string fixtureOrder(testing::OrderPageStage& stage) {
  using testing::OrderPageStage;
  const std::string id = stage.newOrder("dinein");
  stage.addLine(
      id,
      OrderPageStage::line(
          "l1", Json{{"item_id", "i2"}, {"cat_id", "c2"}, {"name", "Burger"}, {"unit_price", "9.50"}, {"count", "2"}}));
  stage.addLine(id, OrderPageStage::line(
                        "l2", Json{{"item_id", "i3"}, {"cat_id", "c2"}, {"name", "Salad"}, {"unit_price", "7.00"}}));
  const BaseOrderSession::EditFn pay = [](Json& ticket) {
    // Replaces the ticket's whole payment list. The records differ on purpose of coverage: p1 has
    // its tip as text, p2 as a number and p3 has none, and p3 is the oldest although it stands
    // last.
    ticket["data"]["pay"] = Json::array({Json{{"id", "p1"},
                                              {"status", "APPROVED"},
                                              {"method", "CASH"},
                                              {"action", "SALE"},
                                              {"amount", "5.00"},
                                              {"tip", "0.00"},
                                              {"last4", ""},
                                              {"cashier", "Ana"},
                                              {"station", "pos"},
                                              {"created_at", "2026-12-17 12:01:10"}},
                                         Json{{"id", "p2"},
                                              {"status", "APPROVED"},
                                              {"method", "CREDIT"},
                                              {"action", "SALE"},
                                              {"amount", "10.00"},
                                              {"tip", 2.5},
                                              {"last4", "1234"},
                                              {"trans_id", "WL1797493934202"},
                                              {"entry_mode", "Chip"},
                                              {"gateway", "CodePay WLAN"},
                                              {"gw_kind", "CodePay WLAN"},
                                              {"cashier", "Ana"},
                                              {"station", "pos"},
                                              {"created_at", "2026-12-17 12:03:40"}},
                                         Json{{"id", "p3"},
                                              {"status", "APPROVED"},
                                              {"method", "CASH"},
                                              {"action", "VOID"},
                                              {"amount", "3.00"},
                                              {"last4", ""},
                                              {"cashier", "Ana"},
                                              {"station", "pos"},
                                              {"created_at", "2026-12-17 11:58:00"},
                                              {"void_by", "Ana"},
                                              {"void_station", "pos"},
                                              {"void_at", "2026-12-17T12:00:02.120"}}});
  };
  // Blocks until the edit is done, so the page built from the returned id already finds the
  // payments.
  QCoro::waitFor(stage.orders().editOrder(id, pay, -1));
  return id;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  using namespace kestrio;
  // Has to come before QApplication, which chooses its platform plugin while it is constructed.
  shots::preferOffscreen();
  QApplication app(argc, argv);
  const QString out = shots::outputFolder(argc, argv);
  int failures = 0;
  for (const QString theme : {"modern", "dark"}) {
    // A fresh stage for each theme, so both sets of pictures start from the same order. It is
    // declared before `root` and therefore outlives the page that reads from it.
    testing::OrderPageStage stage;
    const std::string id = fixtureOrder(stage);
    QWidget root;
    root.resize(1280, 800);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    // No payContext is given, so the pay panel falls back to the session, store and snacks of the
    // stage's env.
    auto* page = new OrderPayPage(stage.env(), id, -1, passThrough, {}, &root);
    layout->addWidget(page);
    style(root, theme);
    root.show();
    wait(200);
    // Selects the card payment p2. The selection is set on the panel's logic directly, so
    // refreshNow is called to bring the panel up to date before the picture.
    page->payPanel()->logic().setSelectedPaymentId(std::string("p2"));
    page->payPanel()->refreshNow();
    failures += shoot(root, out + QStringLiteral("/order_pay_page_%1.png").arg(theme), theme);

    // The dialogs live on the stack with `root` as parent. Being declared after it, they are
    // destroyed first and take themselves off its child list; otherwise `root` would delete them a
    // second time.
    EcrProcessingDialog processing(QStringLiteral("SALE"), &root);
    failures += shoot(processing, out + QStringLiteral("/ecr_processing_dialog_%1.png").arg(theme), theme);
    // Each dialog is hidden after its picture, so it does not stay open beside the next one.
    processing.hide();

    EcrTransactionResult approved;
    approved.success = true;
    approved.message = "Approved";
    approved.approvalCode = "OK9";
    approved.referenceNumber = "WL1797493934202";
    approved.cardType = "Visa (Credit)";
    approved.maskedAccount = "****1234";
    EcrResultDialog ok(approved, {}, &root);
    failures += shoot(ok, out + QStringLiteral("/ecr_result_approved_%1.png").arg(theme), theme);
    ok.hide();
    // The failed result gets the terminal hint as an extra line, where the approved one above is
    // given an empty list.
    EcrTransactionResult lost = EcrTransactionResult::error("Transaction timed out");
    EcrResultDialog declined(lost, {QString::fromLatin1(EcrPaymentHelper::kCheckTerminal)}, &root);
    failures += shoot(declined, out + QStringLiteral("/ecr_result_declined_%1.png").arg(theme), theme);
    declined.hide();

    TipAmountDialog tip(QStringLiteral("WL1797493934202"), &root);
    // Types the tip through the pad's own key handling, one digit at a time, so the picture shows
    // what a user's taps would leave.
    for (const char* key : {"1", "2", "5", "0"}) tip.press(QString::fromLatin1(key));
    failures += shoot(tip, out + QStringLiteral("/card_tip_dialog_%1.png").arg(theme), theme);
    tip.hide();
  }
  // The number of pictures that could not be saved, out of five per theme; the exit code is 0 only
  // when all ten were written.
  return failures;
}
