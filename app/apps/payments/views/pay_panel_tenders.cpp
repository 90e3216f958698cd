// The tenders of the pay panel that ask in a dialog: online platform, on house, gift
// card and points. Each completes the new payment record, approved or declined.
#include <QPointer>

#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/dialog_run.h"
#include "app/apps/payments/views/gift_card_pay_dialog.h"
#include "app/apps/payments/views/pay_keypad.h"
#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/apps/payments/views/points_pay_dialog.h"
#include "app/apps/payments/views/tender_dialogs.h"
#include "app/state/settings_values.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

// Takes the record by value and changes only status and msg, so whatever the caller had already
// filled in stays on the declined payment.
Json payPanelTendersDeclined(Json record, const char* message) {
  record["status"] = "DECLINED";
  record["msg"] = message;
  return record;
}

// Opens a redeeming dialog, suspends until it closes and hands back what the dialog's redeemed()
// reports. The result is nullopt when nothing was redeemed and also when the dialog was destroyed
// during the wait; the handlers below turn both into a declined record. Dialog can be any QObject
// type with a redeemed() that converts to an optional Json.
template <class Dialog>
QCoro::Task<std::optional<Json>> runForResult(Dialog* made, QWidget* parent) {
  // The dialog can be destroyed while this coroutine is suspended, for example along with its
  // parent. QPointer then becomes null, whereas the raw pointer would dangle.
  QPointer<Dialog> dialog = made;
  co_await openAndWait(made, parent);
  if (!dialog) co_return std::nullopt;
  std::optional<Json> redeemed = dialog->redeemed();
  // The result is copied out first. deleteLater leaves the deletion to the event loop, because
  // this code may be resumed from inside one of the dialog's own signals.
  dialog->deleteLater();
  co_return redeemed;
}

// The keys a redeeming tender (gift card, points) sets: it takes no cash discount and
// hands back no change. The record is the payment the dialog charged for, by its id.
Json redeemed(Json record, const char* kind, const std::string& last4, const char* message, double amount,
              const Json& paid) {
  // A string payment_id replaces the id the record came with; if it is missing or of another type,
  // the record keeps its own id. The paid value has to be a JSON object, since value() throws on
  // anything else.
  if (const Json id = paid.value("payment_id", Json(nullptr)); id.is_string()) record["id"] = id;
  // Total and amount share one text, so the two fields cannot differ in rounding.
  const std::string text = moneyText(amount);
  record["gw_kind"] = kind;
  record["gw_action"] = "REDEEM";
  record["gw_status"] = "APPROVED";
  record["last4"] = pay_keypad::lastFour(QString::fromStdString(last4)).toStdString();
  record["card_type"] = kind;
  record["msg"] = message;
  record["total"] = text;
  record["amount"] = text;
  record["tender"] = "0.00";
  record["cd"] = "0.00";
  record["cd_collected"] = "0.00";
  record["gateway"] = kind;
  return record;
}

// The gift-card tender's record of a charge the dialog made.
Json payPanelGiftCardRecord(Json record, const Json& paid) {
  // The full number is kept in ext_info, while redeemed() puts only the result of lastFour() in
  // last4.
  const std::string card = settings::textOr(paid.value("card_number", Json(nullptr)));
  const Json txId = paid.value("tx_id", Json(nullptr));
  record = redeemed(std::move(record), "GIFTCARD", card, "Gift card redeemed",
                    safeFloat(paid.value("amount", Json(nullptr)), 0.0), paid);
  // trans_id is always a string, empty when the dialog gave no string tx_id. The tx_id in ext_info
  // keeps the value as it came, null included.
  record["trans_id"] = txId.is_string() ? txId.get<std::string>() : std::string();
  record["ext_info"] = Json{{"card_number", card},
                            {"previous_balance", paid.value("balance", Json(nullptr))},
                            {"new_balance", paid.value("new_balance", Json(nullptr))},
                            {"tx_id", txId}};
  return record;
}

// The points tender's record of a redemption the dialog made.
Json payPanelPointsRecord(Json record, const Json& paid) {
  // The phone number takes the place of the card number here, so last4 is derived from the phone.
  const std::string phone = settings::textOr(paid.value("phone", Json(nullptr)));
  record = redeemed(std::move(record), "POINTS", phone, "Points redeemed",
                    safeFloat(paid.value("amount", Json(nullptr)), 0.0), paid);
  record["ext_info"] = Json{{"phone", phone},
                            {"previous_balance", paid.value("balance", Json(nullptr))},
                            {"new_balance", paid.value("new_balance", Json(nullptr))}};
  // A void gives back the points taken, not the amount at the rate of its day.
  const Json points = paid.value("points_redeemed", Json(nullptr));
  // Written only when it is an integer; otherwise the key is left out of ext_info entirely, so a
  // reader must expect it to be absent.
  if (points.is_number_integer()) record["ext_info"]["points_redeemed"] = points;
  return record;
}

}  // namespace

// Asks for the platform and stores its name in last4, card_type, msg and ext_info. On success the
// status is not touched, so the record returns with the one the caller gave it. No choice means a
// declined record.
QCoro::Task<Json> PayPanelLogic::_handleOnlinePay(Json record) {
  const auto platform = co_await showOnlinePayDialog(dialogParent());
  if (!platform) co_return payPanelTendersDeclined(std::move(record), "Online payment cancelled");
  const std::string name = platform->toStdString();
  record["last4"] = name;
  record["card_type"] = name;
  record["msg"] = "Online payment via " + name;
  record["tender"] = "0.00";
  record["ext_info"] = Json{{"platform", name}};
  co_return record;
}

// Only a confirmation is needed here, so an accepted payment changes just msg and tender; amounts
// and status stay as the caller set them. The ticket number is read before the dialog opens and
// does not follow later changes to the ticket.
QCoro::Task<Json> PayPanelLogic::_handleOnHousePay(Json record) {
  const bool confirmed =
      co_await showOnHousePayDialog(dialogParent(), QString::fromStdString(ticketNumber(readTicket())), _payAmount);
  if (!confirmed) co_return payPanelTendersDeclined(std::move(record), "On house payment cancelled");
  record["msg"] = "On house payment";
  record["tender"] = "0.00";
  co_return record;
}

// Builds the gift card dialog, attaches its callbacks and runs it. Everything is attached before
// runForResult opens the dialog, so that no charge can start without them. When there is no gift
// card service the result is nullopt, which _handleGiftCardPay records like a cancelled payment.
QCoro::Task<std::optional<Json>> PayPanelLogic::_showGiftCardPayDialog(std::function<void(Json)> chargedAfterClose,
                                                                       std::function<Json(Json)> recordFor) {
  if (!context_.giftCards) co_return std::nullopt;
  auto* dialog = new GiftCardPayDialog(*context_.giftCards, orderId_, _custPayCents, _balanceCents, dialogParent());
  dialog->setChargedAfterClose(std::move(chargedAfterClose));
  // Needs both a recorder, whose box holds the intent, and a non-empty recordFor to build the
  // payment from a charge. The check comes before the move, which leaves recordFor unspecified.
  if (context_.recorder && recordFor) dialog->keepIntentIn(&context_.recorder->box(), idx_, std::move(recordFor));
  if (context_.recorder) dialog->setBeforeCharge(context_.recorder->chargeCheck(orderId_));
  co_return co_await runForResult(dialog, dialogParent());
}

// A charge can reach the records by the return value, by afterClose or through recordFor. All
// three use payPanelGiftCardRecord, so the payment has the same shape whichever path it takes.
QCoro::Task<Json> PayPanelLogic::_handleGiftCardPay(Json record) {
  // A card charged after the dialog went (its screen closed meanwhile) is recorded too.
  auto recordLater = recordWithoutPanel(PayMethod::gift_card);
  // Named, not a temporary: g++ 12 destroys a temporary twice in a co_await.
  std::function<void(Json)> afterClose = [recordLater, record](Json charged) {
    recordLater(payPanelGiftCardRecord(record, charged));
  };
  // Both lambdas hold their own copies of the record. They may be called after this coroutine has
  // finished, and the local record is moved from at the end.
  std::function<Json(Json)> recordFor = [record](Json charged) { return payPanelGiftCardRecord(record, charged); };
  const auto paid = co_await _showGiftCardPayDialog(std::move(afterClose), std::move(recordFor));
  if (!paid) co_return payPanelTendersDeclined(std::move(record), "Gift card payment cancelled");
  co_return payPanelGiftCardRecord(std::move(record), *paid);
}

// Follows the same steps as _showGiftCardPayDialog, with the customer service in place of the gift
// card one; without it the result is again nullopt.
QCoro::Task<std::optional<Json>> PayPanelLogic::_showPointsPayDialog(std::function<void(Json)> chargedAfterClose,
                                                                     std::function<Json(Json)> recordFor) {
  if (!context_.customers) co_return std::nullopt;
  auto* dialog = new PointsPayDialog(*context_.customers, _custPayCents, _balanceCents, dialogParent());
  dialog->setChargedAfterClose(std::move(chargedAfterClose));
  // This dialog's constructor does not receive orderId_, so it is passed here together with idx_.
  // The gift card dialog gets it at construction.
  if (context_.recorder && recordFor)
    dialog->keepIntentIn(&context_.recorder->box(), orderId_, idx_, std::move(recordFor));
  if (context_.recorder) dialog->setBeforeCharge(context_.recorder->chargeCheck(orderId_));
  co_return co_await runForResult(dialog, dialogParent());
}

// Works like _handleGiftCardPay, including the record copies in the lambdas and the named
// std::function objects, which are kept out of the co_await expression for the reason given there.
QCoro::Task<Json> PayPanelLogic::_handlePointsPay(Json record) {
  auto recordLater = recordWithoutPanel(PayMethod::points);
  std::function<void(Json)> afterClose = [recordLater, record](Json charged) {
    recordLater(payPanelPointsRecord(record, charged));
  };
  std::function<Json(Json)> recordFor = [record](Json charged) { return payPanelPointsRecord(record, charged); };
  const auto paid = co_await _showPointsPayDialog(std::move(afterClose), std::move(recordFor));
  if (!paid) co_return payPanelTendersDeclined(std::move(record), "Points payment cancelled");
  co_return payPanelPointsRecord(std::move(record), *paid);
}

}  // namespace kestrio
