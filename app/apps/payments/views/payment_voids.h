#pragma once
// What both payment lists share about a recorded payment: which actions it offers,
// the void stamp and the locked edit that marks it, the confirmations, and the
// credit back of a gift-card charge.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/ecr/ecr_models.h"
#include "kestrio/json.h"

class QWidget;

namespace kestrio {

class GiftCardLedger;
class OrderSession;
class PaymentRecorder;
class StoreContext;
struct RecordedPayment;

namespace l10n {
class AppLocalizations;
}

namespace payment_voids {

// A screen's words for an English text ("{}" for each value); absent: English.
using Wording = std::function<QString(const QString&)>;
// The words of the voids' questions and messages in that language.
Wording voidWording(const l10n::AppLocalizations& texts);
// `unrecordedChangeText` in those words.
std::optional<QString> unrecordedVoidText(const RecordedPayment& out, const QString& change, const Wording& wording);

// Void is offered for cash and for a card or gift-card sale, never for a record that is
// already voided. `missingActionIsSale`: the pay panel reads a record without an
// action as a sale, the order details page as none.
bool offersVoid(const Json& record, bool missingActionIsSale);
// Tip: a card sale that ran on a terminal (or an authorisation).
bool offersTip(const Json& record);
bool offersPrint(const Json& record);
// `gateway`, else (where asked) `gw_kind`, else "".
std::string gatewayOf(const Json& record, bool fallBackToGwKind);
std::optional<TcpConnectionSettings> tcpSettingsOf(const Json& extInfo);
std::optional<WlanConnectionSettings> wlanSettingsOf(const Json& extInfo);
// The record's amount in dollars; 0 when missing or unreadable.
double amountOf(const Json& record);

// "void_by", "void_station", "void_at" (local time, ISO-8601 with milliseconds).
Json voidStamp(const StoreContext* store);
// Writes `keys` into the ticket's record of that id under the order lock and reprices;
// a ticket without it is left alone.
QCoro::Task<> markPayment(OrderSession& orders, std::string orderId, int idx, std::string paymentId, Json keys);
// The same with a change of the record's own.
QCoro::Task<> changePayment(OrderSession& orders, std::string orderId, int idx, std::string paymentId,
                            std::function<void(Json& record)> change);

// Each completes true when the user chose the confirming button.
// `wording`: the dialog's words in the host's language; absent: English.
QCoro::Task<bool> confirmCardVoid(QWidget* parent, const QString& transId, Wording wording = {});
QCoro::Task<bool> confirmPlainVoid(QWidget* parent, const QString& method, double amount,
                                   std::function<QString(const QString&)> wording = {});
// An online card payment's void (or, where its gateway has none, the mark of the refund
// staff made in its portal), with the payment's own reference, card and amount.
QCoro::Task<bool> confirmOnlineVoid(QWidget* parent, Json record, Wording wording = {});
// Those facts of the payment as the dialogs show them.
std::vector<QString> onlinePaymentFacts(const Json& record, const Wording& wording = {});
// The pay panel's form, with the balances; a tap beside it does not close it.
QCoro::Task<bool> confirmGiftCardVoidWithBalances(QWidget* parent, const QString& last4, double amount, double balance,
                                                  Wording wording = {});
// The order details page's short form.
QCoro::Task<bool> confirmGiftCardVoid(QWidget* parent, const QString& last4, double amount, Wording wording = {});

struct GiftCardCredit {
  bool success = false;
  std::string message;
  Json keys;  // what the record gets on success
};
// Reloads the card by the payment's amount, referenced "VOID-<payment id>".
QCoro::Task<GiftCardCredit> creditBack(GiftCardLedger& ledger, std::string cardNumber, double amount,
                                       std::string orderId, std::string paymentId);

// The keys a card void whose answer never came leaves on its record: the payment stays in
// force, and a later void (or a check on the terminal) finishes it.
Json unknownVoidKeys(const EcrTransactionResult& result);

// A payment void gives no money back while the ticket holds a gift card it sold and
// loaded that is not taken back yet: only the order void takes the load back first. The
// refusal names the card ("Void the order to take back gift card ****1234"); none when
// the void may go on.
std::optional<QString> soldGiftCardRefusal(const std::optional<Json>& ticket, const Wording& wording = {});

// A sold gift card's load an order void took back ("gc_taken_back") goes back on its card
// as a reload under "UNVOID-<line id>-<try>", the try of its take-back. The line is
// marked "gc_put_back" before the reload, so a reload whose answer was lost is asked
// again under the same reference and moves no money twice; once it went through the
// line loses its take-back marks. A line with nothing taken back succeeds at once.
struct LoadPutBack {
  bool success = true;
  QString last4;
  std::string message;
};
QCoro::Task<LoadPutBack> putBackLoad(OrderSession& orders, GiftCardLedger* ledger, std::string orderId, int idx,
                                     std::string lineId);
// "Failed to put the load back on gift card ****1234: <why>".
QString putBackFailure(const LoadPutBack& back, const Wording& wording = {});
// The lines of the ticket whose load an order void took back.
std::vector<std::string> takenBackLoads(const std::optional<Json>& ticket);

// How a card payment's void on the terminal ended.
enum class CardVoidEnd {
  voided,
  refused,  // the terminal answered and did not void it
  unknown,  // no answer: it may have voided it
};
// What follows a card payment's void for the loads an order void took back: a refused
// void puts them back (the guest is still charged, so the card keeps what was paid
// for); an unknown void, or a refusal after a void of that payment whose answer was
// lost (`earlierUnknown`: the terminal may refuse one it voided already), leaves them
// taken back for staff to settle. What to tell staff (and whether all went well); none
// when nothing is taken back.
struct LoadsAfterVoid {
  QString message;
  bool success = true;
};
QCoro::Task<std::optional<LoadsAfterVoid>> loadsAfterCardVoid(OrderSession& orders, GiftCardLedger* ledger,
                                                              std::string orderId, int idx, CardVoidEnd end,
                                                              bool earlierUnknown, Wording wording = {});
// Whether an earlier void of the ticket's payment of that id went unanswered.
bool voidUnknown(const std::optional<Json>& ticket, const std::string& paymentId);
// A card void that did not go through (`unanswered`: it ended with no answer, `result`
// the terminal's, none for a Cancel): an unanswered one is kept on the record as unknown
// (through the recorder where there is one), then the loads an order void took back are
// settled by `loadsAfterCardVoid` from the record as it is now, so a void of that payment
// at another station during the wait counts as `earlierUnknown` does.
QCoro::Task<std::optional<LoadsAfterVoid>> afterFailedCardVoid(OrderSession& orders, PaymentRecorder* recorder,
                                                               GiftCardLedger* ledger, std::string orderId, int idx,
                                                               std::string paymentId,
                                                               std::optional<EcrTransactionResult> result,
                                                               bool unanswered, bool earlierUnknown,
                                                               Wording wording = {});

}  // namespace payment_voids
}  // namespace kestrio
