// Renders the dispatcher's dialogs (hold, void, coupon, gift card) offscreen in the modern
// and dark themes, one PNG per dialog and theme:
//   order_dispatch_shots <output folder>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "app/apps/orders/dispatcher/coupon_dialog.h"
#include "app/apps/orders/dispatcher/gift_card_dialog.h"
#include "app/apps/orders/dispatcher/hold_dialog.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/widgets/ui_style.h"

#include "app/apps/orders/ticket/test/shot_support.h"

namespace {

using kestrio::shots::wait;

// Drops the bool so that dialogs with an answer fit the same Task<> signature as the others. The
// task is taken by value and so lives in this coroutine while it is awaited.
QCoro::Task<> ignore(QCoro::Task<bool> task) { co_await std::move(task); }

// Types into the dialog's field and presses one of its keys, as the cashier would.
void enter(QWidget* page, const char* field, const QString& text, const QStringList& keys) {
  // The search starts at the window because OrderDialogFrame is a child of it, not of the page.
  QWidget* window = page->window();
  if (auto* edit = window->findChild<QLineEdit*>(field)) edit->setText(text);
  for (const QString& key : keys) {
    // The buttons are listed afresh for each key, since the previous click may have changed them.
    // Only the first visible match is clicked, and a key without a match is passed over.
    for (auto* b : window->findChildren<QAbstractButton*>())
      if (b->isVisible() && b->text() == key) {
        b->click();
        break;
      }
    wait(20);
  }
}

// Answers any code with the same free-item coupon, echoing the code, so the dialog needs no
// backend.
QCoro::Task<Json> coupon(std::string code) {
  co_return Json{{"success", true},          {"redemption_code", code}, {"coupon_code", "SPRING"},
                 {"coupon_name", "Spring Fries"}, {"discount_type", "free"}, {"discount_scope", "item"},
                 {"discount_value", 8.5},    {"coupon_data", {{"item_id", "fr"}, {"item_name", "Fries"}}}};
}

QCoro::Task<Json> storeCard(std::string number) { co_return Json{{"card_number", number}, {"balance", 25}}; }
// Answers any number with a null Json, as opposed to storeCard, which finds each one with a
// balance of 25.
QCoro::Task<Json> noCard(std::string) { co_return Json(nullptr); }

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrio;
  shots::preferOffscreen();
  QApplication app(argc, argv);
  const QString out = shots::outputFolder(argc, argv);
  // A fixed clock keeps the hold dialog independent of the day it is rendered: the line held till
  // 19:00 is 40 minutes ahead of 18:20.
  const QDateTime now(QDate(2026, 3, 5), QTime(18, 20));
  const Json lines = Json::parse(R"([
    {"id": "a", "name": "Short Ribs", "count": "2", "status": "HOLD", "hold_till": "2026-03-05 19:00:00"},
    {"id": "b", "name": "Caesar Salad", "count": "1", "status": "PENDING"},
    {"id": "c", "name": "Tomato Soup", "count": "1", "status": "PLACED"}])");
  // The second card has no card_type, an empty last4 and a numeric amount, so the dialog is also
  // drawn from an incomplete record.
  const Json cards = Json::parse(R"([{"card_type": "VISA", "last4": "4242", "amount": "42.50"},
                                     {"last4": "", "amount": 12}])");
  using Open = std::function<QCoro::Task<>(QWidget*)>;
  // A lambda coroutine reads its captures through the closure, which must therefore outlive the
  // task; this array lasts until main returns.
  const std::pair<const char*, Open> dialogs[] = {
      {"order_hold_dialog",
       [&](QWidget* page) -> QCoro::Task<> {
         std::function<QDateTime()> clock = [now] { return now; };
         auto shown = _showHoldDialog(page, lines, {15, 30, 60, 90}, std::move(clock));
         co_await std::move(shown);
       }},
      {"order_void_confirm", [](QWidget* page) { return ignore(order_ui_dispatcher::_showVoidConfirmDialog(page)); }},
      {"order_void_cards",
       [&](QWidget* page) { return ignore(order_ui_dispatcher::_showCreditCardVoidDialog(page, cards)); }},
      {"order_coupon_dialog",
       [](QWidget* page) -> QCoro::Task<> {
         // The dialog is started first and awaited last: awaiting it here would suspend until it
         // closed, and enter() would have no open dialog to fill.
         auto shown = order_ui_dispatcher::_showCouponDialog(page, CouponDialogDeps{coupon, {}});
         enter(page, "redemptionCode", QStringLiteral("R7K2Q9"), {QStringLiteral("OK")});
         co_await std::move(shown);
       }},
      {"order_gift_card_dialog",
       [](QWidget* page) -> QCoro::Task<> {
         auto shown = order_ui_dispatcher::_showGiftCardDialog(page, GiftCardDialogDeps{storeCard, noCard});
         // OK follows the card number, then the keys spell 20.5; the closing OK is left out so the
         // dialog stays open for the image.
         enter(page, "cardNumber", QStringLiteral("6001234567"), {"OK", "2", "0", ".", "5"});
         co_await std::move(shown);
       }},
  };
  int failures = 0;
  for (const QString theme : {"modern", "dark"}) {
    for (const auto& [name, open] : dialogs) {
      QWidget window;
      QWidget* page = kestrio::shots::dialogBackdrop(window, theme);
      auto task = open(page);
      wait(200);
      const QString file = out + QStringLiteral("/%1_%2.png").arg(QString::fromLatin1(name), theme);
      if (!window.grab().save(file)) ++failures;
      // These tasks give no pointer to their frame, so it is looked up in the window. Closing it
      // with an empty answer lets the awaiting coroutine finish before the window is destroyed.
      if (auto* frame = window.findChild<OrderDialogFrame*>()) frame->finish();
      wait(20);
    }
  }
  return failures;
}
