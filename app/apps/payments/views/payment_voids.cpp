/*
 * Works out which actions a recorded payment offers and carries a void from the question to its
 * trace on the ticket. The checks read the payment's JSON record without changing it, and the
 * confirmations build a modal dialog and complete with the user's answer. Outcomes reach the
 * ticket as edits handed to the order session, which look the payment or line up again by id
 * because the ticket may change during a wait. After a card void that failed, the last part first
 * saves an unanswered result, then rereads the ticket, and then decides whether gift card loads go
 * back on their cards.
 */
#include "app/apps/payments/views/payment_voids.h"

#include "app/apps/payments/services/unrecorded_payments.h"

#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "app/apps/payments/services/online_charge_void.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/dialog_run.h"
#include "app/l10n/app_localizations.h"
#include "app/services/payments/gift_card_ledger.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_context.h"
#include "app/utils/map_path.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/ui_style.h"

namespace kestrio::payment_voids {
namespace {

using settings::textOr;
using settings::upper;

// A record that is not an object reads as empty text and a missing key is read as null, so callers
// can compare the result without checking the JSON first.
std::string field(const Json& record, const char* key) {
  return record.is_object() ? textOr(record.value(key, Json(nullptr))) : std::string();
}

// One row of a confirmation: text and the look it takes.
struct Line {
  QString text;
  // Null leaves the label in its default look; the constructor tests for it before setting a role.
  const char* role = nullptr;
  // A stylesheet colour such as "#d32f2f"; empty sets no stylesheet on the label.
  QString colour;
};

// A warning with one label per line and two buttons. It does not run itself: the caller opens it,
// waits, and reads the result, which is Accepted after the confirming button; Cancel, Escape or
// closing the window leave it Rejected.
class ConfirmDialog : public QDialog {
 public:
  ConfirmDialog(const QString& title, const std::vector<Line>& lines, const QString& confirm, const QString& cancelText,
                QWidget* parent)
      : QDialog(parent) {
    setModal(true);
    setWindowTitle(title);
    setMinimumWidth(380);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(this);
    // The glyph is drawn for this widget's pixel ratio so that it stays sharp on a scaled display.
    icon->setPixmap(tintedGlyph(QStringLiteral("⚠"), 22, QColor(0xf5, 0x7c, 0x00), devicePixelRatioF()));
    head->addWidget(icon);
    auto* heading = new QLabel(title, this);
    ui::setRole(heading, "title");
    head->addWidget(heading, 1);
    col->addLayout(head);
    for (const Line& line : lines) {
      auto* label = new QLabel(line.text, this);
      label->setWordWrap(true);
      if (line.role) ui::setRole(label, line.role);
      if (!line.colour.isEmpty()) label->setStyleSheet(QStringLiteral("color: %1;").arg(line.colour));
      col->addWidget(label);
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(cancelText, this);
    ui::setRole(cancel, "text");
    auto* ok = new QPushButton(confirm, this);
    ui::setRole(ok, "dangerfilled");
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    // These two connections are the buttons' whole effect: they set the dialog result that the
    // waiting coroutine turns into true or false.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  }
};

// Shared by the confirmations. The texts are taken by value because the coroutine is suspended
// while the dialog is open, and references to a caller's temporaries would dangle by then.
QCoro::Task<bool> ask(QWidget* parent, QString title, std::vector<Line> lines, QString confirm,
                      QString cancel = QStringLiteral("Cancel")) {
  // The parent owns the dialog and may be destroyed while the question is open. The QPointer then
  // turns null, where a plain pointer would be left pointing at freed memory.
  QPointer<ConfirmDialog> dialog = new ConfirmDialog(title, lines, confirm, cancel, parent);
  co_await openAndWait(dialog, parent);
  // A dialog that vanished during the wait counts as a no, so closing the screen underneath cannot
  // confirm a void.
  const bool yes = dialog && dialog->result() == QDialog::Accepted;
  // Deletion is left to the event loop, since this coroutine may be resumed from inside one of the
  // dialog's own signals.
  if (dialog) dialog->deleteLater();
  co_return yes;
}

// Gives the amount without adding a currency sign; the texts it goes into carry their own "$".
QString dollars(double amount) { return QString::fromStdString(moneyText(amount)); }

// The English, or its words in the host's language; each "{}" then takes the next value.
QString said(const Wording& wording, const char* english, const QStringList& values = {}) {
  // The template is translated before its values go in. "Reference #: {}" can be found in a word
  // table, while the same text with a number filled in could not.
  const QString plain = QString::fromUtf8(english);
  return l10n::filledIn(wording ? wording(plain) : plain, values);
}

// Maps the exact English text to its localization key. The English is the lookup key, so changing
// a letter, a "{}" or a tab in a text elsewhere without changing it here makes the lookup miss,
// and the English is shown instead. The table is built once, on first use.
const QHash<QString, QString>& voidKeys() {
  static const QHash<QString, QString> keys = {
      {QStringLiteral("Confirm Void"), QStringLiteral("payment_void_confirm_title")},
      {QStringLiteral("Cancel"), QStringLiteral("payment_void_confirm_cancel")},
      {QStringLiteral("Void"), QStringLiteral("payment_void_button")},
      {QStringLiteral("Are you sure you want to void this credit card transaction?"),
       QStringLiteral("payment_void_card_question")},
      {QStringLiteral("Reference #: {}"), QStringLiteral("payment_void_reference")},
      {QStringLiteral("This action cannot be undone."), QStringLiteral("payment_void_cannot_undo")},
      {QStringLiteral("Void this online card payment? The {} gateway that took it gives the guest's money back."),
       QStringLiteral("payment_void_online_question")},
      {QStringLiteral("Refund in the {} Portal"), QStringLiteral("payment_void_portal_title")},
      {QStringLiteral("Mark Refunded"), QStringLiteral("payment_void_mark_refunded")},
      {QStringLiteral("This payment was taken by the {} hosted checkout, which cannot be voided from this station."),
       QStringLiteral("payment_void_portal_body")},
      {QStringLiteral("Refund it in the {} portal first, then mark it refunded here."),
       QStringLiteral("payment_void_portal_first")},
      {QStringLiteral("Card: {}"), QStringLiteral("payment_void_card")},
      {QStringLiteral("Amount: ${}"), QStringLiteral("payment_void_amount")},
      {QStringLiteral("Void Gift Card Payment"), QStringLiteral("payment_void_gift_title")},
      {QStringLiteral("This will void the gift card payment and reload the amount back to the card."),
       QStringLiteral("payment_void_gift_reload_body")},
      {QStringLiteral("Card #\t****{}"), QStringLiteral("payment_void_gift_card_no")},
      {QStringLiteral("Payment Amount\t${}"), QStringLiteral("payment_void_gift_amount")},
      {QStringLiteral("Current Balance\t${}"), QStringLiteral("payment_void_gift_balance")},
      {QStringLiteral("Balance After Reload\t${}"), QStringLiteral("payment_void_gift_after")},
      {QStringLiteral("Continue with void?"), QStringLiteral("payment_void_gift_continue")},
      {QStringLiteral("Void & Reload"), QStringLiteral("payment_void_gift_reload_button")},
      {QStringLiteral("Void ${} gift card payment (****{}) and reload amount back to the card?"),
       QStringLiteral("payment_void_gift_question")},
      {QStringLiteral("{} kept on this station: it is written to the order at the next chance"),
       QStringLiteral("payment_void_kept")},
      {QStringLiteral("{} not recorded"), QStringLiteral("payment_void_not_recorded")},
      {QStringLiteral("Voided on the terminal; the void"), QStringLiteral("payment_void_change_terminal")},
      {QStringLiteral("Not charged"), QStringLiteral("payment_void_change_not_charged")},
      {QStringLiteral("Void the order to take back gift card ****{}"), QStringLiteral("payment_void_sold_gift_card")},
      {QStringLiteral("Void result unknown: gift card {} stays taken back. Check the terminal, then void the payment "
                      "again or void the order."),
       QStringLiteral("payment_void_result_unknown")},
      {QStringLiteral("Void refused: the load is back on gift card {}"), QStringLiteral("payment_void_load_back")},
      {QStringLiteral("Failed to put the load back on gift card ****{}: {}"),
       QStringLiteral("payment_void_put_back_failed")},
      {QStringLiteral("gift cards are not available"), QStringLiteral("payment_void_no_gift_card_service")},
      {QStringLiteral("the load it gave back is not known"), QStringLiteral("payment_void_load_unknown")},
      {QStringLiteral("Online card payment voided"), QStringLiteral("payment_void_online_voided")},
      {QStringLiteral("Online card payment marked refunded"), QStringLiteral("payment_void_online_refunded")},
      {QStringLiteral("Void failed: the {} gateway cannot be reached from this station"),
       QStringLiteral("payment_void_online_unreachable")},
      {QStringLiteral("No answer from the {} gateway: void it again (nothing is given back twice)"),
       QStringLiteral("payment_void_online_no_answer")},
      {QStringLiteral("Void refused by the {} gateway: {}"), QStringLiteral("payment_void_online_refused")},
      {QStringLiteral("Not an online card payment"), QStringLiteral("payment_void_not_online")}};
  return keys;
}

}  // namespace

// For a record with method "credit" and no action, the answer is true when `missingActionIsSale`
// is set and false otherwise. A cash record without an action offers a void in both cases.
bool offersVoid(const Json& record, bool missingActionIsSale) {
  const std::string method = upper(field(record, "method"));
  // Presence of the key is what counts: an action that is there but empty is taken as it stands,
  // and `missingActionIsSale` does not apply to it.
  const bool hasAction = record.is_object() && record.contains("action");
  const std::string action = hasAction ? upper(field(record, "action")) : (missingActionIsSale ? "SALE" : "");
  // A second void would overwrite the first stamp, so a voided record offers none; a
  // refunded sale has given its money back already.
  if (action == "VOID" || (record.is_object() && settings::isTrue(record.value("refunded", Json(nullptr))))) return false;
  // Cash needs no sale action; having got past the voided and refunded test above is enough.
  if (method == "CASH") return true;
  return (method == "CREDIT" || method == "GIFTCARD") && action == "SALE";
}

// A missing action is read as a sale here, with no flag to change that. The gateway names are
// compared with exact case, unlike the method and actions, which are upper-cased first. A credit
// record with no action and no gateway, whose "gw_kind" is one of the three names, therefore
// offers a tip.
bool offersTip(const Json& record) {
  const std::string method = upper(field(record, "method"));
  const std::string action = record.contains("action") ? upper(field(record, "action")) : "SALE";
  const std::string gateway = gatewayOf(record, true);
  return method == "CREDIT" && action == "SALE" &&
         (upper(field(record, "gw_action")) == "AUTH" || gateway == "PAX" || gateway == "CodePay Same Terminal" ||
          gateway == "CodePay WLAN");
}

// Looks at the method alone, so a voided or refunded payment can still be printed.
bool offersPrint(const Json& record) {
  const std::string method = upper(field(record, "method"));
  return method == "CASH" || method == "CREDIT" || method == "GIFTCARD";
}

std::string gatewayOf(const Json& record, bool fallBackToGwKind) {
  const std::string gateway = field(record, "gateway");
  // A gateway that is present but empty counts as missing, so the fallback applies to it as well.
  if (!gateway.empty() || !fallBackToGwKind) return gateway;
  return field(record, "gw_kind");
}

// The presence of "tcp_ip" marks the settings as TCP ones; its value is not checked here. Without
// the key there is no result, which lets a caller try the other kind of connection.
std::optional<TcpConnectionSettings> tcpSettingsOf(const Json& ext) {
  if (!ext.is_object() || !ext.contains("tcp_ip")) return std::nullopt;
  return TcpConnectionSettings::fromMap(ext);
}

// The same test for a wireless terminal, on a key of its own, so the two functions can be asked
// about the same record independently.
std::optional<WlanConnectionSettings> wlanSettingsOf(const Json& ext) {
  if (!ext.is_object() || !ext.contains("wlan_ip")) return std::nullopt;
  return WlanConnectionSettings::fromMap(ext);
}

double amountOf(const Json& record) {
  return record.is_object() ? safeFloat(record.value("amount", Json(nullptr)), 0.0) : 0.0;
}

// The stamp alone does not void a record: it has no "action" key, and that is what the void check
// and the reopening of the order look at. With no store, server or station the names are written
// as empty strings, so the keys are still present.
Json voidStamp(const StoreContext* store) {
  Json stamp = Json::object();
  stamp["void_by"] = store && store->server() ? store->server()->toStdString() : std::string();
  stamp["void_station"] = store && store->station() ? store->station()->toStdString() : std::string();
  // The text has no UTC offset, so it has to be read as the local time of the station that wrote
  // it.
  stamp["void_at"] = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
  return stamp;
}

// Deliberately carries no "action" key. The record therefore still offers a void, and marking it
// with these keys does not reopen the order. A later attempt recognises the state by
// "void_status".
Json unknownVoidKeys(const EcrTransactionResult& result) {
  Json keys = Json::object();
  keys["void_status"] = "UNKNOWN";
  keys["void_msg"] = result.message;
  keys["void_asked_at"] = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
  return keys;
}

Wording voidWording(const l10n::AppLocalizations& texts) {
  // The localizations are captured by value, so the returned function can outlive the object it
  // was made from.
  return [texts](const QString& english) {
    const auto key = voidKeys().constFind(english);
    // A text that is not in the table comes back unchanged, so a message from elsewhere, such as a
    // ledger's failure reason, can go through the same function.
    return key == voidKeys().constEnd() ? english : texts.text(*key);
  };
}

// Gives no text when the change was recorded. Otherwise a change kept on the station is told apart
// from one that is lost: "Not charged" becomes "Not charged not recorded" in the second case.
std::optional<QString> unrecordedVoidText(const RecordedPayment& out, const QString& change, const Wording& wording) {
  if (out.recorded) return std::nullopt;
  // The change is a phrase of its own and is translated before it is put into the translated
  // sentence; otherwise the message would mix two languages.
  const QString what = wording ? wording(change) : change;
  if (out.kept) return said(wording, "{} kept on this station: it is written to the order at the next chance", {what});
  return said(wording, "{} not recorded", {what});
}

// Stops at the first line that still holds a load, so the message names one card even when several
// were sold. Without a ticket or a list of lines there is nothing to hold the void back.
std::optional<QString> soldGiftCardRefusal(const std::optional<Json>& ticket, const Wording& wording) {
  const Json* lines = ticket ? findIn(*ticket, {"data", "details"}) : nullptr;
  if (!lines || !lines->is_array()) return std::nullopt;
  for (const Json& line : *lines) {
    if (!line.is_object() || upper(settings::textOr(line.value("kind", Json(nullptr)))) != "GIFTCARD") continue;
    // The comparison is with JSON true, so a missing key or a text such as "true" does not count.
    // A line passes on to the next test when its card was loaded and the load has not been taken
    // back.
    if (line.value("gc_fulfilled", Json()) != Json(true) || line.value("gc_taken_back", Json()) == Json(true)) continue;
    const std::string status = upper(settings::textOr(line.value("status", Json(nullptr))));
    // A line that is voided, or waiting to be, does not block the payment void.
    if (status == "VOID" || status == "TO_VOID") continue;
    const QString card = QString::fromStdString(settings::textOr(line.value("gc_card_number", Json(nullptr))));
    return said(wording, "Void the order to take back gift card ****{}", {card.right(4)});
  }
  return std::nullopt;
}

// Overlays the given keys on the record: keys that exist are replaced and the record's other keys
// stay as they are.
QCoro::Task<> markPayment(OrderSession& orders, std::string orderId, int idx, std::string paymentId, Json keys) {
  std::function<void(Json&)> change = [keys](Json& record) {
    for (const auto& [key, value] : keys.items()) record[key] = value;
  };
  // Read before the edit from the keys themselves, so it tells what this call writes and not what
  // the record held. Tip changes or an unknown void result leave it false.
  const bool voiding = keys.is_object() && keys.value("action", Json(nullptr)) == Json("VOID");
  co_await changePayment(orders, orderId, idx, std::move(paymentId), std::move(change));
  // Awaited after the edit so that the check on the order follows the void being written. This is
  // the last use of the order id, which is why it is moved here and copied above.
  if (voiding) co_await reopenIfDue(orders, std::move(orderId));
}

QCoro::Task<> changePayment(OrderSession& orders, std::string orderId, int idx, std::string paymentId,
                            std::function<void(Json& record)> change) {
  // The record is looked up again inside the locked edit: changes made meanwhile
  // survive, and a record removed meanwhile is left alone.
  const BaseOrderSession::EditFn edit = [paymentId, change](Json& ticket) {
    // The shape is tested before indexing because `[]` on a mutable JSON object would create a
    // missing key. A ticket of another shape is left as it was.
    if (!ticket.is_object() || !ticket.contains("data") || !ticket["data"].is_object()) return;
    auto it = ticket["data"].find("pay");
    if (it == ticket["data"].end() || !it->is_array()) return;
    for (Json& record : *it) {
      if (!record.is_object() || field(record, "id") != paymentId) continue;
      change(record);
      // Ends at the first match, so the change is applied once even if an id appears twice.
      return;
    }
  };
  co_await orders.editOrder(std::move(orderId), edit, idx);
}

// `transId` is a reference and is copied into the lines before the wait begins. Reading it after
// the co_await could touch a string the caller has already dropped.
QCoro::Task<bool> confirmCardVoid(QWidget* parent, const QString& transId, Wording wording) {
  // Named arguments: g++ 12 destroys a braced temporary twice inside a co_await.
  QString title = said(wording, "Confirm Void");
  std::vector<Line> lines{{said(wording, "Are you sure you want to void this credit card transaction?")},
                          {said(wording, "Reference #: {}", {transId}), "strong"},
                          {said(wording, "This action cannot be undone."), nullptr, QStringLiteral("#d32f2f")}};
  QString confirm = said(wording, "Void");
  QString cancel = said(wording, "Cancel");
  co_return co_await ask(parent, std::move(title), std::move(lines), std::move(confirm), std::move(cancel));
}

// Gives two or three texts in the order reference, card, amount. With last4 "1234" and holder
// "GUEST" the card text is "Card: ****1234, GUEST"; with the holder alone it is "Card: GUEST";
// with neither it is left out.
std::vector<QString> onlinePaymentFacts(const Json& record, const Wording& wording) {
  std::vector<QString> out;
  std::string reference = field(record, "trans_id");
  // A payment without a transaction id is shown by its own record id, so that staff still have
  // something to identify it by.
  if (reference.empty()) reference = field(record, "id");
  out.push_back(said(wording, "Reference #: {}", {QString::fromStdString(reference)}));
  const std::string last4 = field(record, "last4");
  const std::string holder = field(record, "card_holder_name");
  if (!last4.empty() || !holder.empty()) {
    QString card = last4.empty() ? QString() : QStringLiteral("****%1").arg(QString::fromStdString(last4));
    if (!holder.empty())
      card = (card.isEmpty() ? QString() : card + QStringLiteral(", ")) + QString::fromStdString(holder);
    out.push_back(said(wording, "Card: {}", {card}));
  }
  out.push_back(said(wording, "Amount: ${}", {dollars(amountOf(record))}));
  return out;
}

// True means the user confirmed, in either form of the question. It does not tell whether a
// gateway void or a mark of a refund was confirmed, so the caller has to ask the gateway the same
// thing itself.
QCoro::Task<bool> confirmOnlineVoid(QWidget* parent, Json record, Wording wording) {
  const OnlineGateway gateway = onlineGatewayOf(record);
  const QString name = onlineGatewayName(gateway);
  // Named arguments: g++ 12 destroys a braced temporary twice inside a co_await.
  QString title;
  QString confirm;
  std::vector<Line> lines;
  // This choice sets the title, the button and the first lines; the payment's facts and the
  // closing warning are common to both forms.
  if (onlineGatewayVoids(gateway)) {
    title = said(wording, "Confirm Void");
    confirm = said(wording, "Void");
    lines.push_back({said(
        wording, "Void this online card payment? The {} gateway that took it gives the guest's money back.", {name})});
  } else {
    title = said(wording, "Refund in the {} Portal", {name});
    confirm = said(wording, "Mark Refunded");
    lines.push_back(
        {said(wording, "This payment was taken by the {} hosted checkout, which cannot be voided from this station.",
              {name})});
    lines.push_back({said(wording, "Refund it in the {} portal first, then mark it refunded here.", {name}), "strong"});
  }
  for (const QString& fact : onlinePaymentFacts(record, wording)) lines.push_back({fact, "strong"});
  lines.push_back({said(wording, "This action cannot be undone."), nullptr, QStringLiteral("#d32f2f")});
  QString cancel = said(wording, "Cancel");
  co_return co_await ask(parent, std::move(title), std::move(lines), std::move(confirm), std::move(cancel));
}

QCoro::Task<bool> confirmPlainVoid(QWidget* parent, const QString& method, double amount,
                                   std::function<QString(const QString&)> wording) {
  // Hides the namespace function of the same name inside this coroutine. This one translates
  // without filling in values, which is done by hand below.
  const auto said = [&wording](const QString& english) { return wording ? wording(english) : english; };
  // Named arguments: g++ 12 destroys a braced temporary twice inside a co_await.
  QString title = said(QStringLiteral("Confirm Void"));
  // The method, then the amount.
  QString question = said(QStringLiteral("Are you sure you want to void this {} payment of ${}?"));
  // The order of the two replacements matters. The first "{}" is replaced by position with the
  // method, and the second call replaces what is left with the amount. Run the other way round,
  // the amount would fill both places, because QString's text replacement changes every
  // occurrence.
  const qsizetype at = question.indexOf(QStringLiteral("{}"));
  // The method is upper-cased before translation, so "cash" and "Cash" are both looked up as
  // "CASH". A translation without a placeholder is left alone.
  if (at >= 0) question.replace(at, 2, said(method.toUpper()));
  question.replace(QStringLiteral("{}"), dollars(amount));
  std::vector<Line> lines{{question}};
  QString confirm = said(QStringLiteral("Void"));
  QString cancel = said(QStringLiteral("Cancel"));
  co_return co_await ask(parent, std::move(title), std::move(lines), std::move(confirm), std::move(cancel));
}

// Moves no money: the balance after the reload is worked out for display, so a balance of 25 and a
// payment of 10 show 35. The tabs separate caption from value and are part of the texts that get
// translated.
QCoro::Task<bool> confirmGiftCardVoidWithBalances(QWidget* parent, const QString& last4, double amount, double balance,
                                                  Wording wording) {
  // Named arguments: g++ 12 destroys a braced temporary twice inside a co_await.
  QString title = said(wording, "Void Gift Card Payment");
  std::vector<Line> lines{
      {said(wording, "This will void the gift card payment and reload the amount back to the card.")},
      {said(wording, "Card #\t****{}", {last4})},
      {said(wording, "Payment Amount\t${}", {dollars(amount)}), "strong", QStringLiteral("#d32f2f")},
      {said(wording, "Current Balance\t${}", {dollars(balance)})},
      {said(wording, "Balance After Reload\t${}", {dollars(balance + amount)}), "strong", QStringLiteral("#2e7d32")},
      {said(wording, "Continue with void?"), "strong", QStringLiteral("#d32f2f")}};
  QString confirm = said(wording, "Void & Reload");
  QString cancel = said(wording, "Cancel");
  co_return co_await ask(parent, std::move(title), std::move(lines), std::move(confirm), std::move(cancel));
}

QCoro::Task<bool> confirmGiftCardVoid(QWidget* parent, const QString& last4, double amount, Wording wording) {
  // Named arguments: g++ 12 destroys a braced temporary twice inside a co_await.
  QString title = said(wording, "Void Gift Card Payment");
  // The values go in by position, amount first and card ending second, so a translation has to
  // keep its two placeholders in that order.
  std::vector<Line> lines{{said(wording, "Void ${} gift card payment (****{}) and reload amount back to the card?",
                                {dollars(amount), last4})}};
  QString confirm = said(wording, "Void & Reload");
  QString cancel = said(wording, "Cancel");
  co_return co_await ask(parent, std::move(title), std::move(lines), std::move(confirm), std::move(cancel));
}

// Talks to the ledger and leaves the ticket untouched. The caller has to write `keys` to the
// payment's record after a success; until then the money is back on the card but the record does
// not show it.
QCoro::Task<GiftCardCredit> creditBack(GiftCardLedger& ledger, std::string cardNumber, double amount,
                                       std::string orderId, std::string paymentId) {
  GiftCardTxOptions options;
  options.orderId = orderId;
  // Built from the payment id alone, so repeating the credit for payment "p7" sends "VOID-p7"
  // again and not a new reference.
  options.refNumber = "VOID-" + paymentId;
  // The credit back is a reload of the card, not a gift-card void transaction.
  const GiftCardTxResult tx =
      co_await ledger.transact(std::move(cardNumber), GiftCardTxType::RELOAD, amount, std::move(options));
  GiftCardCredit out;
  out.success = tx.success;
  out.message = tx.message;
  if (tx.success) out.keys = giftCardCreditKeys(tx, paymentId);
  co_return out;
}

namespace {

// Brings string and number ids to one form, so 12 and "12" both give "12" and ids collected from a
// ticket can be matched against it later. An id of another type gives empty text.
std::string lineIdOf(const Json& line) {
  if (!line.is_object()) return {};
  const Json id = line.value("id", Json(nullptr));
  if (id.is_string()) return id.get<std::string>();
  return id.is_number() ? id.dump() : std::string();
}

// Matches on the id and does not check the line's kind. The result is a copy, so it stays readable
// while the ticket is edited, but it does not show those edits.
std::optional<Json> giftCardLine(const std::optional<Json>& ticket, const std::string& lineId) {
  const Json* lines = ticket ? findIn(*ticket, {"data", "details"}) : nullptr;
  if (!lines || !lines->is_array()) return std::nullopt;
  for (const Json& line : *lines)
    if (lineIdOf(line) == lineId) return line;
  return std::nullopt;
}

// A missing mark, or a value other than JSON true, means that the load is still on the card.
bool takenBack(const Json& line) { return line.is_object() && line.value("gc_taken_back", Json()) == Json(true); }

QCoro::Task<> changeLine(OrderSession& orders, std::string orderId, int idx, std::string lineId,
                         std::function<void(Json& line)> change) {
  // Captures the id and not a line found earlier, because the ticket may have changed by the time
  // the edit runs. If the line is gone, the change is not applied.
  const BaseOrderSession::EditFn edit = [lineId, change](Json& ticket) {
    Json* details = ticket.contains("data") && ticket["data"].is_object() ? &ticket["data"]["details"] : nullptr;
    if (!details || !details->is_array()) return;
    for (Json& line : *details)
      if (lineIdOf(line) == lineId) {
        change(line);
        return;
      }
  };
  co_await orders.editOrder(std::move(orderId), edit, idx);
}

}  // namespace

// Keeps the order of the ticket. A line drops out of the result once its load is put back, because
// that erases the mark tested here.
std::vector<std::string> takenBackLoads(const std::optional<Json>& ticket) {
  std::vector<std::string> out;
  const Json* lines = ticket ? findIn(*ticket, {"data", "details"}) : nullptr;
  if (!lines || !lines->is_array()) return out;
  for (const Json& line : *lines)
    if (takenBack(line) && upper(textOr(line.value("kind", Json(nullptr)))) == "GIFTCARD") out.push_back(lineIdOf(line));
  return out;
}

// Runs in a fixed order: check, mark the line, reload the card, clear the marks. Stopping at any
// point before the last step leaves the take-back marks in place, so another call can pick the
// work up again.
QCoro::Task<LoadPutBack> putBackLoad(OrderSession& orders, GiftCardLedger* ledger, std::string orderId, int idx,
                                     std::string lineId) {
  LoadPutBack out;
  const auto line = giftCardLine(orders.snapshot(orderId, idx), lineId);
  if (!line || !takenBack(*line)) co_return out;
  const std::string card = textOr(line->value("gc_card_number", Json(nullptr)));
  const std::string tryId = textOr(line->value("gc_void_try", Json(nullptr)));
  const Json amountValue = line->value("gc_amount", Json(nullptr));
  // An amount that is not a number becomes 0, which the test below turns down before the ledger is
  // asked.
  const double amount = amountValue.is_number() ? amountValue.get<double>() : 0.0;
  out.last4 = QString::fromStdString(card).right(4);
  if (!ledger) out.message = "gift cards are not available";
  else if (card.empty() || tryId.empty() || !(amount > 0)) out.message = "the load it gave back is not known";
  // Nothing has been written or sent yet at this point, so a refusal leaves both ticket and card
  // unchanged.
  if (!out.message.empty()) {
    out.success = false;
    co_return out;
  }
  const std::function<void(Json&)> asked = [](Json& l) { l["gc_put_back"] = true; };
  co_await changeLine(orders, orderId, idx, lineId, asked);
  GiftCardTxOptions options;
  options.orderId = orderId;
  // Line "3" with try "a1" gives "UNVOID-3-a1". A repeat for the same take-back has the same
  // reference, while a take-back under another try gets a different one.
  options.refNumber = "UNVOID-" + lineId + "-" + tryId;
  const GiftCardTxResult tx = co_await ledger->transact(card, GiftCardTxType::RELOAD, amount, std::move(options));
  // The marks stay on the line after a failure, including the try id, so the next attempt goes out
  // under the same reference.
  if (!tx.success) {
    out.success = false;
    out.message = tx.message;
    co_return out;
  }
  const std::function<void(Json&)> back = [](Json& l) {
    // Clearing the marks is what ends the put-back: a further call finds nothing taken back and
    // returns success without a reload.
    for (const char* key : {"gc_taken_back", "gc_void_tx_id", "gc_void_try", "gc_put_back"}) l.erase(key);
  };
  co_await changeLine(orders, std::move(orderId), idx, std::move(lineId), back);
  co_return out;
}

QString putBackFailure(const LoadPutBack& back, const Wording& wording) {
  const QString why = QString::fromStdString(back.message);
  // The reason is put through the wording too, so the fixed English reasons set by the put-back
  // are translated along with the sentence.
  return said(wording, "Failed to put the load back on gift card ****{}: {}",
              {back.last4, wording ? wording(why) : why});
}

namespace {

// A field of the ticket's payment of that id, upper-cased; empty without that payment.
std::string paymentField(const std::optional<Json>& ticket, const std::string& paymentId, const char* key) {
  const Json* pay = ticket ? findIn(*ticket, {"data", "pay"}) : nullptr;
  if (!pay || !pay->is_array()) return {};
  for (const Json& record : *pay)
    if (record.is_object() && field(record, "id") == paymentId) return upper(field(record, key));
  return {};
}

}  // namespace

// Finds the mark left by an unanswered void. A missing ticket, payment or status reads as empty
// text and so counts as not unknown.
bool voidUnknown(const std::optional<Json>& ticket, const std::string& paymentId) {
  return paymentField(ticket, paymentId, "void_status") == "UNKNOWN";
}

QCoro::Task<std::optional<LoadsAfterVoid>> loadsAfterCardVoid(OrderSession& orders, GiftCardLedger* ledger,
                                                              std::string orderId, int idx, CardVoidEnd end,
                                                              bool earlierUnknown, Wording wording) {
  const std::optional<Json> ticket = orders.snapshot(orderId, idx);
  const std::vector<std::string> lineIds = takenBackLoads(ticket);
  // When the void went through, the loads rightly stay taken back, so there is nothing to do or to
  // report.
  if (lineIds.empty() || end == CardVoidEnd::voided) co_return std::nullopt;
  // The card endings are gathered from the ticket as it was before any reload, so both messages
  // below can name the same cards.
  QStringList cards;
  for (const std::string& lineId : lineIds)
    if (const auto line = giftCardLine(ticket, lineId))
      cards << QStringLiteral("****%1").arg(QString::fromStdString(textOr(line->value("gc_card_number", Json(nullptr)))).right(4));
  // An earlier unanswered void outweighs a clear refusal now, since the refusal may come from a
  // payment that is already voided.
  if (end == CardVoidEnd::unknown || earlierUnknown) {
    // The terminal may have given the money back: putting the load back could pay twice.
    co_return LoadsAfterVoid{said(wording,
                                  "Void result unknown: gift card {} stays taken back. Check the terminal, then void "
                                  "the payment again or void the order.",
                                  {cards.join(QStringLiteral(", "))}),
                             false};
  }
  // Goes line by line and stops at the first failure. If the second of three fails, the first is
  // back on its card, the other two keep their marks, and the message names the second card. A
  // later call takes up just the two that remain.
  for (const std::string& lineId : lineIds) {
    const LoadPutBack back = co_await putBackLoad(orders, ledger, orderId, idx, lineId);
    if (!back.success) co_return LoadsAfterVoid{putBackFailure(back, wording), false};
  }
  // Success here speaks of the loads and not of the payment, whose void was refused.
  co_return LoadsAfterVoid{
      said(wording, "Void refused: the load is back on gift card {}", {cards.join(QStringLiteral(", "))}), true};
}

// Saving comes before settling: the unknown mark is written first, so it is on its way to the
// record before the loads are looked at. A refusal skips that step and goes straight to the ticket
// as it stands now.
QCoro::Task<std::optional<LoadsAfterVoid>> afterFailedCardVoid(OrderSession& orders, PaymentRecorder* recorder,
                                                               GiftCardLedger* ledger, std::string orderId, int idx,
                                                               std::string paymentId,
                                                               std::optional<EcrTransactionResult> result,
                                                               bool unanswered, bool earlierUnknown, Wording wording) {
  if (unanswered) {
    // The terminal may have voided it: kept on the record for a later void to finish.
    EcrTransactionResult lostAnswer;
    lostAnswer.message = "Cancelled with no answer from the terminal";
    // The terminal's own result, where there is one, replaces the cancel message so that the
    // record keeps what the terminal said.
    if (result) lostAnswer = *result;
    Json lost = unknownVoidKeys(lostAnswer);
    if (recorder) {
      // The payment id is copied because the checks below still need it; the keys are moved since
      // this is their last use.
      PaymentRecorder::Mark mark{orderId, idx, paymentId, std::move(lost), std::nullopt};
      // The unknown mark is kept in the box when the order cannot take it; the void's end
      // below says what staff must do either way.
      (void)co_await PaymentRecorder::outcome(recorder->markPayment(std::move(mark)));
    } else {
      // Without a recorder the keys go straight into the order. They hold no void action, so this
      // does not reopen it.
      co_await markPayment(orders, orderId, idx, paymentId, std::move(lost));
    }
  }
  // The guest is still charged (or may be), unless another station voided the payment
  // while this one waited on the terminal, which may then refuse a void it made already.
  const std::optional<Json> now = orders.snapshot(orderId, idx);
  // Asked only after an answer, because after an unanswered void the mark found here could be the
  // one just written. A refusal while the record already says VOID or UNKNOWN makes this true, and
  // the loads stay taken back; a refusal with neither, and no earlier unknown, puts them back.
  const bool elsewhere = !unanswered && (paymentField(now, paymentId, "action") == "VOID" || voidUnknown(now, paymentId));
  const CardVoidEnd end = unanswered ? CardVoidEnd::unknown : CardVoidEnd::refused;
  co_return co_await loadsAfterCardVoid(orders, ledger, std::move(orderId), idx, end, earlierUnknown || elsewhere,
                                        std::move(wording));
}

}  // namespace kestrio::payment_voids
