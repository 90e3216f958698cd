// Voiding an order, a split ticket or a line; reopening a voided split; closing a ticket.
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <any>
#include <set>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/apps/payments/services/online_charge_void.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/payment_voids.h"
#include "app/router/detached_task.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_ledger.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/event_pipeline.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/log.h"
#include "app/widgets/ui_style.h"

namespace kestrio::order_ui_dispatcher {
namespace {

const QColor kRed(0xc6, 0x28, 0x28);
constexpr const char* kKeptMoneyWaits = "Cannot void: money of this order is not recorded yet";

QString upperOf(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()).toUpper() : QString();
}

Json paymentsOf(const Json& ticket) {
  const Json* data = ticket.is_object() && ticket.contains("data") ? &ticket["data"] : nullptr;
  if (!data || !data->is_object() || !data->contains("pay") || !(*data)["pay"].is_array()) return Json::array();
  return (*data)["pay"];
}

Json inForce(const Json& ticket) {
  Json out = Json::array();
  for (const Json& p : paymentsOf(ticket))
    if (_isPaymentInForce(p)) out.push_back(p);
  return out;
}

Json cardsOf(const Json& payments) {
  Json out = Json::array();
  for (const Json& p : payments)
    if (_isCardPayment(p)) out.push_back(p);
  return out;
}

// Card payments a terminal of the store took: a guest's online charge is given back
// through its own gateway by the void itself.
Json terminalCardsOf(const Json& payments) {
  Json out = Json::array();
  for (const Json& p : cardsOf(payments))
    if (onlineGatewayOf(p) == OnlineGateway::none) out.push_back(p);
  return out;
}

Json onlineCardsOf(const Json& payments) {
  Json out = Json::array();
  for (const Json& p : cardsOf(payments))
    if (onlineGatewayOf(p) != OnlineGateway::none) out.push_back(p);
  return out;
}

// A split ticket of the order still holds a payment in force.
bool splitHoldsPayment(const OrderSession& orders, const std::string& orderId) {
  const auto master = orders.snapshot(orderId, -1);
  if (!master || !master->contains("splits") || !(*master)["splits"].is_array()) return false;
  for (const Json& split : (*master)["splits"])
    if (!inForce(split).empty()) return true;
  return false;
}

QPushButton* redButton(const QString& text) {
  auto* b = new QPushButton(text);
  ui::setRole(b, "dangerfilled");
  return b;
}

QLabel* orderUiDispatcherVoidsTitleLabel(const QString& text) {
  auto* title = new QLabel(text);
  QFont f = title->font();
  f.setPixelSize(20);
  f.setBold(true);
  title->setFont(f);
  return title;
}

// A dialog of a title, lines of text and Cancel beside a confirm button; true on confirm.
QCoro::Task<bool> askDialog(QWidget* over, QString title, QStringList lines, QString confirm, bool red,
                            std::function<void(QVBoxLayout*)> extra = {}) {
  auto* frame = new OrderDialogFrame(over, 440);
  auto* layout = new QVBoxLayout(frame->card());
  layout->addWidget(orderUiDispatcherVoidsTitleLabel(title));
  for (const QString& line : lines) {
    auto* text = new QLabel(line);
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  if (extra) extra(layout);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  QPushButton* ok = red ? redButton(confirm) : new QPushButton(confirm);
  QObject::connect(cancel, &QPushButton::clicked, frame, [frame] { frame->finish(false); });
  QObject::connect(ok, &QPushButton::clicked, frame, [frame] { frame->finish(true); });
  row->addWidget(cancel);
  row->addWidget(ok);
  layout->addLayout(row);
  const std::any answer = co_await OrderDialogFrame::run(frame);
  const bool* yes = std::any_cast<bool>(&answer);
  co_return yes && *yes;
}

QString money(const Json& value) {
  double amount = 0;
  if (value.is_number()) amount = value.get<double>();
  else if (value.is_string()) amount = QString::fromStdString(value.get<std::string>()).toDouble();
  return QStringLiteral("$") + QString::number(amount, 'f', 2);
}

QString textOr(const Json& payment, const char* key, const QString& fallback) {
  const Json v = payment.value(key, Json());
  const QString text = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
  return text.isEmpty() ? fallback : text;
}

QCoro::Task<> kitchenAfterVoid(OrderScreen screen, std::string orderId, int idx) {
  struct Free {
    std::string id;
    ~Free() { _autoKitchenInFlight().erase(id); }
  } free{orderId};
  if (!screen.store || !screen.orders || !screen.services) co_return;
  if (!screen.services->sendToKitchen && !screen.services->printKitchenGrouped) co_return;
  co_await screen.orders->ensureDailySeq(orderId);
  auto snapshot = screen.orders->snapshot(orderId, idx);
  if (!snapshot) co_return;
  if (screen.services->sendToKitchen) {
    // Through the kitchen send, which marks the lines it took back: a send that follows
    // (after the void's receipt, or by hand) has nothing to print again.
    KitchenSendRequest request;
    request.autoPack = false;
    request.autoReceiptAfterKitchen = false;
    request.forceUpsert = false;
    request.idx = idx;
    co_await screen.services->sendToKitchen(std::move(*snapshot), orderId, *screen.orders, request);
    co_return;
  }
  co_await screen.services->printKitchenGrouped(std::move(*snapshot));
}

std::string orderUiDispatcherVoidsTextOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.is_null() ? std::string() : value.dump();
}

std::string extInfoText(const Json& payment, const char* key) {
  const Json ext = payment.value("ext_info", Json::object());
  return ext.is_object() ? orderUiDispatcherVoidsTextOf(ext.value(key, Json())) : std::string();
}

// The record's own last four, else those of the number it names.
QString voidedLastFour(const Json& payment, const std::string& number) {
  const QString last4 = textOr(payment, "last4", QString());
  return last4.isEmpty() ? QString::fromStdString(number).right(4) : last4;
}

// What a voided record gets: the void of the payment records with the flow's own marks.
Json paymentVoidMarks(const OrderUiContext& ctx, const QString& at) {
  Json keys = payment_voids::voidStamp(ctx.context.store);
  keys["action"] = "VOID";
  keys["voided"] = true;
  keys["voided_at"] = at.toStdString();
  return keys;
}

// The card gets its charge back before the record is marked; false, with a red message
// naming the card, when the credit did not happen. Through the store's recorder the
// intent is kept before the reload and the mark survives a store being left.
QCoro::Task<bool> creditGiftCardBack(OrderUiContext ctx, Json payment, QString at) {
  const std::string card = extInfoText(payment, "card_number");
  const std::string paymentId = orderUiDispatcherVoidsTextOf(payment.value("id", Json()));
  GiftCardLedger* ledger = ctx.context.services ? ctx.context.services->giftCards : nullptr;
  PaymentRecorder* recorder = ctx.context.services ? ctx.context.services->recorder : nullptr;
  std::string failure;
  if (card.empty()) failure = "gift card number not found";
  else if (!ledger && !recorder) failure = "gift cards are not available";
  if (failure.empty() && recorder) {
    PaymentRecorder::CreditBack back{ctx.orderId, ctx.subIdx, paymentId, card, payment_voids::amountOf(payment),
                                     paymentVoidMarks(ctx, at)};
    const auto run = recorder->creditGiftCardBack(std::move(back));
    // The credit back says itself on `run`: credited, or the backend's reason.
    (void)co_await PaymentRecorder::outcome(run);
    if (run->credited) co_return true;
    failure = run->message;
  } else if (failure.empty()) {
    const auto credit =
        co_await payment_voids::creditBack(*ledger, card, payment_voids::amountOf(payment), ctx.orderId, paymentId);
    if (credit.success) {
      Json keys = credit.keys;
      keys.update(paymentVoidMarks(ctx, at));
      co_await payment_voids::markPayment(*ctx.context.orders, ctx.orderId, ctx.subIdx, paymentId, std::move(keys));
      co_return true;
    }
    failure = credit.message;
  }
  _showSnackSafe(ctx.context,
                 QStringLiteral("Failed to credit gift card ****%1: %2").arg(voidedLastFour(payment, card),
                                                                           QString::fromStdString(failure)),
                 kRed);
  co_return false;
}

// Writes a voided record's keys: through the store's recorder, which keeps them in the
// box while the store is being left.
QCoro::Task<> markVoided(OrderUiContext ctx, std::string paymentId, Json keys) {
  PaymentRecorder* recorder = ctx.context.services ? ctx.context.services->recorder : nullptr;
  if (recorder) {
    PaymentRecorder::Mark mark{ctx.orderId, ctx.subIdx, std::move(paymentId), std::move(keys), std::nullopt};
    // The money is back already; a mark the order cannot take now is kept in the box and
    // written at the next flush, so the void goes on.
    (void)co_await PaymentRecorder::outcome(recorder->markPayment(std::move(mark)));
    co_return;
  }
  co_await payment_voids::markPayment(*ctx.context.orders, ctx.orderId, ctx.subIdx, std::move(paymentId),
                                      std::move(keys));
}

// The customer gets the redeemed points back before the record is marked: those the
// record names, else the amount at the store's rate; once per payment, under the
// payment's reference, however many stations void it.
QCoro::Task<bool> givePointsBack(OrderUiContext ctx, Json payment, QString at) {
  const std::string phone = extInfoText(payment, "phone");
  const std::string paymentId = orderUiDispatcherVoidsTextOf(payment.value("id", Json()));
  CustomerService* customers = ctx.context.services ? ctx.context.services->customers : nullptr;
  std::string failure;
  if (phone.empty()) failure = "customer phone not found";
  else if (!customers) failure = "customers are not available";
  if (failure.empty()) {
    // No conditional expressions over JSON temporaries in a coroutine: g++ 12 destroys
    // those twice.
    const Json ext = payment.value("ext_info", Json::object());
    Json named;
    if (ext.is_object()) named = ext.value("points_redeemed", Json());
    CustomerCounters back;
    if (named.is_number_integer()) back.point = named.get<std::int64_t>();
    else back.point = pointsForAmount(customers->pointsPerDollar(), payment_voids::amountOf(payment));
    back.reference = "VOID-" + paymentId;
    Json row = Json::object();
    if (back.point > 0) row = co_await customers->addCounters(phone, back);
    if (row.is_object()) {
      co_await markVoided(ctx, paymentId, paymentVoidMarks(ctx, at));
      co_return true;
    }
    failure = "the customer's points were not updated";
  }
  _showSnackSafe(ctx.context,
                 QStringLiteral("Failed to return points to ***%1: %2").arg(voidedLastFour(payment, phone),
                                                                         QString::fromStdString(failure)),
                 kRed);
  co_return false;
}

bool isGiftCardLine(const Json& line) {
  return line.is_object() && upperOf(line.value("kind", Json())) == QLatin1String("GIFTCARD");
}

// A gift card this ticket sold and loaded, not yet taken back.
bool loadedGiftCard(const Json& line) {
  if (!isGiftCardLine(line) || line.value("gc_fulfilled", Json()) != Json(true)) return false;
  if (line.value("gc_taken_back", Json()) == Json(true)) return false;
  const QString status = upperOf(line.value("status", Json()));
  return status != QLatin1String("VOID") && status != QLatin1String("TO_VOID");
}

// The gift-card line of that id on the ticket, or null.
std::optional<Json> lineOf(const OrderSession& orders, const OrderUiContext& ctx, const std::string& lineId) {
  const auto ticket = orders.snapshot(ctx.orderId, ctx.subIdx);
  const Json* data = ticket && ticket->is_object() && ticket->contains("data") ? &(*ticket)["data"] : nullptr;
  if (!data || !data->is_object() || !data->contains("details") || !(*data)["details"].is_array())
    return std::nullopt;
  for (const Json& line : (*data)["details"])
    if (line.is_object() && _idOf(line) == lineId) return line;
  return std::nullopt;
}

QCoro::Task<> changeLine(OrderUiContext ctx, std::string lineId, std::function<void(Json& line)> change) {
  const BaseOrderSession::EditFn edit = [lineId, change](Json& t) {
    Json* details = t.contains("data") && t["data"].is_object() ? &t["data"]["details"] : nullptr;
    if (!details || !details->is_array()) return;
    for (Json& l : *details)
      if (l.is_object() && _idOf(l) == lineId) {
        change(l);
        return;
      }
  };
  co_await ctx.context.orders->editOrder(ctx.orderId, edit, ctx.subIdx);
}

double loadOf(const Json& line) {
  const Json amountValue = line.value("gc_amount", Json());
  return amountValue.is_number() ? amountValue.get<double>() : 0.0;
}

// The try of the void whose take-back this line carries ("" when none was asked).
std::string voidTryOf(const Json& line) { return orderUiDispatcherVoidsTextOf(line.value("gc_void_try", Json())); }

// Puts a taken-back load back on its card, under the reference of the try that took it
// (the payment voids' own steps, which a refused card void uses too).
QCoro::Task<bool> putBackLoad(OrderUiContext ctx, std::string lineId) {
  GiftCardLedger* ledger = ctx.context.services ? ctx.context.services->giftCards : nullptr;
  const payment_voids::LoadPutBack back =
      co_await payment_voids::putBackLoad(*ctx.context.orders, ledger, ctx.orderId, ctx.subIdx, std::move(lineId));
  if (!back.success) _showSnackSafe(ctx.context, payment_voids::putBackFailure(back), kRed);
  co_return back.success;
}

// The loads this try took back go back on their cards when a later step stops the void:
// the order keeps its gift-card lines, so the cards keep what they were sold with.
QCoro::Task<> putBackLoads(OrderUiContext ctx, std::vector<std::string> lineIds) {
  // Each put-back says its own failure; the void has stopped either way.
  for (const std::string& lineId : lineIds) (void)co_await putBackLoad(ctx, lineId);
}

// A voided order gives back the money that paid for the gift cards it sold, so the cards
// give their load back first: each line's amount is redeemed off its card under a
// reference of the line and of this try of the void ("VOID-<line id>-<try id>"), kept on
// the line before the call. A retry after a lost answer reuses it; once the load was put
// back, a later try takes it again under its own. A card that has spent part of it
// refuses the void, before any money goes back. `takenNow` gets the lines this call took.
QCoro::Task<bool> takeBackSoldGiftCards(OrderUiContext ctx, std::string tryId, std::vector<std::string>* takenNow) {
  OrderSession& orders = *ctx.context.orders;
  const auto ticket = orders.snapshot(ctx.orderId, ctx.subIdx);
  const Json* data = ticket && ticket->is_object() && ticket->contains("data") ? &(*ticket)["data"] : nullptr;
  if (!data || !data->is_object() || !data->contains("details") || !(*data)["details"].is_array()) co_return true;
  std::vector<std::string> lineIds;
  for (const Json& line : (*data)["details"])
    if (isGiftCardLine(line) && line.value("gc_fulfilled", Json()) == Json(true)) lineIds.push_back(_idOf(line));
  GiftCardLedger* ledger = ctx.context.services ? ctx.context.services->giftCards : nullptr;
  for (const std::string& lineId : lineIds) {
    std::optional<Json> line = lineOf(orders, ctx, lineId);
    if (!line) continue;
    // A put-back whose answer did not come is finished first, under its own reference.
    if (line->value("gc_put_back", Json()) == Json(true)) {
      const bool back = co_await putBackLoad(ctx, lineId);
      if (!back) co_return false;
      line = lineOf(orders, ctx, lineId);
      if (!line) continue;
    }
    if (!loadedGiftCard(*line)) continue;
    const std::string card = orderUiDispatcherVoidsTextOf(line->value("gc_card_number", Json()));
    const double amount = loadOf(*line);
    const QString last4 = QString::fromStdString(card).right(4);
    if (!ledger) {
      _showSnackSafe(ctx.context,
                     QStringLiteral("Cannot void: gift card ****%1 cannot be taken back here").arg(last4), kRed);
      co_return false;
    }
    if (card.empty() || lineId.empty() || !(amount > 0)) continue;
    std::string lineTry = voidTryOf(*line);
    if (lineTry.empty()) {
      lineTry = tryId;
      const std::function<void(Json&)> asked = [lineTry](Json& l) { l["gc_void_try"] = lineTry; };
      co_await changeLine(ctx, lineId, asked);
    }
    GiftCardTxOptions options;
    options.orderId = ctx.orderId;
    options.refNumber = "VOID-" + lineId + "-" + lineTry;
    const GiftCardTxResult tx = co_await ledger->transact(card, GiftCardTxType::REDEEM, amount, options);
    if (!tx.success) {
      QString why = QString::fromStdString(tx.message);
      if (tx.newBalance.is_number() && tx.newBalance.get<double>() < amount)
        why = QStringLiteral("its balance is %1 of the %2 it was loaded with")
                  .arg(money(tx.newBalance), money(Json(amount)));
      _showSnackSafe(ctx.context, QStringLiteral("Cannot void: gift card ****%1: %2").arg(last4, why), kRed);
      co_return false;
    }
    const Json txId = tx.txId;
    const std::function<void(Json&)> taken = [txId](Json& l) {
      l["gc_taken_back"] = true;
      l["gc_void_tx_id"] = txId;
    };
    co_await changeLine(ctx, lineId, taken);
    if (takenNow) takenNow->push_back(lineId);
  }
  co_return true;
}

bool soldCardsLoaded(const Json& ticket) {
  const Json* lines = ticket.is_object() && ticket.contains("data") && ticket["data"].is_object() &&
                              ticket["data"].contains("details")
                          ? &ticket["data"]["details"]
                          : nullptr;
  if (!lines || !lines->is_array()) return false;
  for (const Json& line : *lines)
    if (loadedGiftCard(line)) return true;
  return false;
}

// Before any dialog and any money: a gift card this ticket sold that has spent part of
// its load cannot give it back, so the void is refused now, before a guest's card has
// its money back.
QCoro::Task<bool> soldGiftCardsCanGiveBack(OrderUiContext ctx, Json ticket) {
  const Json* lines = ticket.is_object() && ticket.contains("data") && ticket["data"].is_object() &&
                              ticket["data"].contains("details")
                          ? &ticket["data"]["details"]
                          : nullptr;
  if (!lines || !lines->is_array()) co_return true;
  GiftCardLedger* ledger = ctx.context.services ? ctx.context.services->giftCards : nullptr;
  for (const Json& line : *lines) {
    // A take-back asked and not answered may have emptied the card: its retry says.
    if (!loadedGiftCard(line) || !voidTryOf(line).empty()) continue;
    const std::string card = orderUiDispatcherVoidsTextOf(line.value("gc_card_number", Json()));
    const Json amountValue = line.value("gc_amount", Json());
    const double amount = amountValue.is_number() ? amountValue.get<double>() : 0.0;
    const QString last4 = QString::fromStdString(card).right(4);
    if (!ledger) {
      _showSnackSafe(ctx.context,
                     QStringLiteral("Cannot void: gift card ****%1 cannot be taken back here").arg(last4), kRed);
      co_return false;
    }
    if (card.empty() || !(amount > 0)) continue;
    const Json row = co_await ledger->findByCardNumber(card);
    const Json balance = row.is_object() ? row.value("balance", Json()) : Json();
    const double left = balance.is_number() ? balance.get<double>()
                        : balance.is_string() ? QString::fromStdString(balance.get<std::string>()).toDouble()
                                              : amount;
    if (left + 0.005 < amount) {
      _showSnackSafe(ctx.context,
                     QStringLiteral("Cannot void: gift card ****%1: its balance is %2 of the %3 it was loaded with")
                         .arg(last4, money(Json(left)), money(Json(amount))),
                     kRed);
      co_return false;
    }
  }
  co_return true;
}

// A split index the order has no ticket for: the session would read the master instead.
bool missingSplit(const OrderSession& orders, const OrderUiContext& ctx) {
  if (ctx.subIdx < 0) return false;
  const auto master = orders.snapshot(ctx.orderId, -1);
  const Json splits = master ? master->value("splits", Json::array()) : Json::array();
  return !splits.is_array() || ctx.subIdx >= static_cast<int>(splits.size());
}

}  // namespace

bool _isPaymentInForce(const Json& payment) {
  if (!payment.is_object() || upperOf(payment.value("action", Json())) == QLatin1String("VOID") ||
      payment.value("voided", Json()) == Json(true))
    return false;
  const QString status = upperOf(payment.value("status", Json()));
  // A card sale whose answer was lost may have charged the guest: until staff void it or
  // find it not charged, it stands like an approved card payment.
  return status == QLatin1String("APPROVED") || (status == QLatin1String("UNKNOWN") && _isCardPayment(payment));
}

bool _isCardPayment(const Json& payment) {
  return payment.is_object() && upperOf(payment.value("method", Json())) == QLatin1String("CREDIT");
}

QCoro::Task<bool> _requireVoidAuth(const OrderUiContext& ctx) {
  Json event{{"op", "order_void"}};
  auto asked = _auth(ctx, std::move(event));
  const Json answer = co_await std::move(asked);
  co_return pipelineShouldContinue(answer);
}

// Arguments are named, never temporaries of the co_await: the compiler destroys those twice.
QCoro::Task<bool> _showVoidConfirmDialog(QWidget* over) {
  const QStringList lines{QStringLiteral("Are you sure you want to void this order?\nAll payments will be voided.")};
  auto ask = askDialog(over, QStringLiteral("Void Order"), lines, QStringLiteral("Void Order"), true);
  co_return co_await std::move(ask);
}

QCoro::Task<bool> _showCreditCardVoidDialog(QWidget* over, Json cards) {
  bool onTerminal = false;
  for (const Json& card : cards) onTerminal = onTerminal || onlineGatewayOf(card) == OnlineGateway::none;
  auto rows = [cards, onTerminal](QVBoxLayout* layout) {
    for (const Json& card : cards) {
      auto* row = new QHBoxLayout;
      row->addWidget(new QLabel(QStringLiteral("💳 %1 ending in %2")
                                    .arg(textOr(card, "card_type", QStringLiteral("Card")),
                                         textOr(card, "last4", QStringLiteral("****")))),
                     1);
      const OnlineGateway gateway = onlineGatewayOf(card);
      if (onlineGatewayVoids(gateway))
        row->addWidget(new QLabel(QStringLiteral("online: voided through %1").arg(onlineGatewayName(gateway))));
      else if (gateway != OnlineGateway::none)
        row->addWidget(new QLabel(QStringLiteral("online: refund it in the %1 portal").arg(onlineGatewayName(gateway))));
      else if (upperOf(card.value("status", Json())) == QLatin1String("UNKNOWN"))
        row->addWidget(new QLabel(QStringLiteral("result unknown: check the terminal")));
      row->addWidget(new QLabel(money(card.value("amount", Json()))));
      layout->addLayout(row);
    }
    if (!onTerminal) return;
    auto* warning = new QLabel(QStringLiteral("⚠ Please void these transactions on your payment terminal before proceeding."));
    warning->setWordWrap(true);
    layout->addWidget(warning);
  };
  const QStringList lines{
      onTerminal
          ? QStringLiteral("This order has credit card payments that require manual void through your payment terminal:")
          : QStringLiteral("This order has online card payments: each goes back through the gateway that took it.")};
  std::function<void(QVBoxLayout*)> extra = rows;
  auto ask = askDialog(over, QStringLiteral("Credit Card Payments"), lines,
                       onTerminal ? QStringLiteral("I've Voided - Continue") : QStringLiteral("Void Order"), true,
                       std::move(extra));
  co_return co_await std::move(ask);
}

QString _cardsNotVoidedText(int left) {
  if (left == 1) return QStringLiteral("1 credit payment not voided yet. Please void it on the terminal first.");
  return QStringLiteral("%1 credit payments not voided yet. Please void them on the terminal first.").arg(left);
}

QCoro::Task<bool> _handleOrderVoid(OrderUiContext ctx) { co_return co_await _voidOrder(std::move(ctx)); }

QCoro::Task<bool> _voidOrder(OrderUiContext ctx) {
  const bool authorized = co_await _requireVoidAuth(ctx);
  if (!authorized) co_return false;
  OrderSession* orders = ctx.context.orders;
  if (!orders) {
    logw(kLogTag, QStringLiteral("voidOrder: OrderSession not found in context"));
    _showSnackSafe(ctx.context, QStringLiteral("Session not available"));
    co_return false;
  }
  // Money of this order still kept in the station's box (a payment, a void, a sold card's
  // load whose answer was lost) is finished first, before the order is read: a void now
  // would give back money the order does not show yet, or leave a card loaded after the
  // order gave its money back.
  PaymentRecorder* recorder = ctx.context.services ? ctx.context.services->recorder : nullptr;
  if (recorder && recorder->holdsFor(ctx.orderId)) {
    // What the flush could not write is still held, and that is checked next.
    (void)co_await recorder->flush();
    if (recorder->holdsFor(ctx.orderId)) {
      _showSnackSafe(ctx.context, QString::fromLatin1(kKeptMoneyWaits), kRed);
      co_return false;
    }
  }
  const auto snapshot = missingSplit(*orders, ctx) ? std::nullopt : orders->snapshot(ctx.orderId, ctx.subIdx);
  if (!snapshot) {
    logw(kLogTag, QStringLiteral("voidOrder: Order %1 not found").arg(QString::fromStdString(ctx.orderId)));
    _showSnackSafe(ctx.context, QStringLiteral("Order not found"));
    co_return false;
  }
  // The whole order's void would leave its split tickets' payments standing.
  if (ctx.subIdx < 0 && splitHoldsPayment(*orders, ctx.orderId)) {
    _showSnackSafe(ctx.context, QStringLiteral("Void the split tickets' payments first"), kRed);
    co_return false;
  }
  QWidget* over = ctx.context.page;
  if (!over) co_return false;
  const bool canGiveBack = co_await soldGiftCardsCanGiveBack(ctx, *snapshot);
  if (!canGiveBack) co_return false;
  if (!ctx.context.page) co_return false;
  const Json active = inForce(*snapshot);
  const Json cards = cardsOf(active);
  // A card-paid order that sold gift cards: the loads come back once staff confirm, before
  // the card payments are voided, so those voids (refused while a sold card keeps its
  // load) can go through; a later try of the void finds them taken back already.
  // This try's own id: its take-backs and their put-backs are referenced by it, so a
  // load put back after a stopped try is taken again by the next, and a retry of one
  // movement is answered as done without moving money twice.
  const std::string tryId = QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
  std::vector<std::string> takenNow;
  std::optional<StoreTaskOwner::MoneyHold> earlyHold;
  if (!cards.empty() && soldCardsLoaded(*snapshot)) {
    const bool confirmed = co_await _showVoidConfirmDialog(over);
    if (!confirmed || !ctx.context.page) co_return false;
    StoreTaskOwner* tasks = ctx.context.services ? ctx.context.services->tasks : nullptr;
    earlyHold = tasks ? tasks->holdMoney() : nullptr;
    const bool takenBack = co_await takeBackSoldGiftCards(ctx, tryId, &takenNow);
    // The screen gone or a card refusing: nothing goes on, so the loads go back.
    if (!takenBack || !ctx.context.page) {
      co_await putBackLoads(ctx, takenNow);
      co_return false;
    }
  }
  if (cards.empty()) {
    logd(kLogTag, active.empty() ? QStringLiteral("voidOrder: No active payments, showing confirm dialog")
                                 : QStringLiteral("voidOrder: Active payments, showing confirm dialog"));
    const bool confirmed = co_await _showVoidConfirmDialog(over);
    logd(kLogTag, QStringLiteral("voidOrder: Confirm dialog result: %1").arg(confirmed ? "true" : "false"));
    if (!confirmed) co_return false;
  } else {
    const bool confirmed = co_await _showCreditCardVoidDialog(over, cards);
    // Cancel, or card payments still in force: the loads taken back stay so, since the
    // card payments' own voids are refused while a sold card keeps its load. The screen
    // gone: nobody voids them now, so the loads go back.
    if (!confirmed || !ctx.context.page) {
      if (!ctx.context.page) co_await putBackLoads(ctx, takenNow);
      co_return false;
    }
    const auto fresh = orders->snapshot(ctx.orderId, ctx.subIdx);
    if (!fresh) co_return false;
    const std::size_t left = terminalCardsOf(inForce(*fresh)).size();
    if (left > 0) {
      _showSnackSafe(ctx.context, _cardsNotVoidedText(static_cast<int>(left)), kRed);
      co_return false;
    }
  }
  // The screen that asked is still there, so the store is too; from here money moves,
  // and the store stays until the void is written.
  if (!ctx.context.page) {
    co_await putBackLoads(ctx, takenNow);
    co_return false;
  }
  StoreTaskOwner* tasks = ctx.context.services ? ctx.context.services->tasks : nullptr;
  const StoreTaskOwner::MoneyHold hold = tasks ? tasks->holdMoney() : nullptr;
  const bool cardsTakenBack = co_await takeBackSoldGiftCards(ctx, tryId, &takenNow);
  if (!cardsTakenBack) {
    co_await putBackLoads(ctx, takenNow);
    co_return false;
  }
  const bool paymentsVoided = co_await _doVoidPayments(ctx);
  if (!paymentsVoided) {
    co_await putBackLoads(ctx, takenNow);
    co_return false;
  }
  co_await _doVoidOrder(ctx);
  logd(kLogTag, QStringLiteral("voidOrder: Order voided successfully"));
  co_return true;
}

QCoro::Task<bool> _doVoidPayments(OrderUiContext ctx) {
  OrderSession& orders = *ctx.context.orders;
  const QString at = _now(ctx.context).toString(Qt::ISODateWithMs);
  // Gift-card and points money goes back first, each record marked once its money is
  // back: a failure part way leaves no record voided whose money was kept, and a second
  // try credits nothing twice.
  const auto before = orders.snapshot(ctx.orderId, ctx.subIdx);
  Json active = Json::array();
  if (before) active = inForce(*before);
  PaymentRecorder* recorder = ctx.context.services ? ctx.context.services->recorder : nullptr;
  std::vector<std::shared_ptr<void>> claims;
  // Given back here: their marks may still wait in the box while the store is being left.
  std::set<std::string> givenBack;
  // A guest's online charges first, each through the gateway that took it.
  for (const Json& p : onlineCardsOf(active)) {
    if (!recorder) {
      _showSnackSafe(ctx.context, QStringLiteral("Online payments cannot be voided on this screen"), kRed);
      co_return false;
    }
    const std::string id = orderUiDispatcherVoidsTextOf(p.value("id", Json()));
    claims.push_back(recorder->claim(id));
    if (!claims.back()) {
      _showSnackSafe(ctx.context, QStringLiteral("This payment is already being voided"), kRed);
      co_return false;
    }
    Json stamp = paymentVoidMarks(ctx, at);
    stamp.erase("action");
    const OnlineVoidEnd end = co_await giveOnlinePaymentBack(*recorder, ctx.orderId, ctx.subIdx, p, std::move(stamp));
    if (!end.voided) {
      _showSnackSafe(ctx.context, end.message, kRed);
      co_return false;
    }
    givenBack.insert(id);
  }
  for (const Json& p : active) {
    const QString method = upperOf(p.value("method", Json()));
    if (method != QLatin1String("GIFTCARD") && method != QLatin1String("POINTS")) continue;
    // The pay panel or the details dialog voiding the same payment now gives nothing back twice.
    if (recorder) {
      claims.push_back(recorder->claim(orderUiDispatcherVoidsTextOf(p.value("id", Json()))));
      if (!claims.back()) {
        _showSnackSafe(ctx.context, QStringLiteral("This payment is already being voided"), kRed);
        co_return false;
      }
    }
    bool givenBackNow = true;
    if (method == QLatin1String("GIFTCARD")) givenBackNow = co_await creditGiftCardBack(ctx, p, at);
    if (method == QLatin1String("POINTS")) givenBackNow = co_await givePointsBack(ctx, p, at);
    if (!givenBackNow) co_return false;
    givenBack.insert(orderUiDispatcherVoidsTextOf(p.value("id", Json())));
  }
  // The rest in one edit, tested again there: a card, gift-card or points payment that
  // another station recorded meanwhile keeps the order as it is.
  const Json marks = paymentVoidMarks(ctx, at);
  int cardsLeft = 0;
  bool redeemedLeft = false;
  co_await orders.editOrder(
      ctx.orderId,
      [&](Json& ticket) {
        if (!ticket.contains("data") || !ticket["data"].is_object()) return;
        Json& pay = ticket["data"]["pay"];
        if (!pay.is_array()) return;
        for (const Json& p : pay) {
          if (!_isPaymentInForce(p) || givenBack.count(orderUiDispatcherVoidsTextOf(p.value("id", Json())))) continue;
          const QString method = upperOf(p.value("method", Json()));
          if (_isCardPayment(p)) ++cardsLeft;
          if (method == QLatin1String("GIFTCARD") || method == QLatin1String("POINTS")) redeemedLeft = true;
        }
        if (cardsLeft > 0 || redeemedLeft) return;
        for (Json& p : pay)
          if (_isPaymentInForce(p) && !givenBack.count(orderUiDispatcherVoidsTextOf(p.value("id", Json()))))
            p.update(marks);
      },
      ctx.subIdx);
  if (cardsLeft > 0) {
    _showSnackSafe(ctx.context, _cardsNotVoidedText(cardsLeft), kRed);
    co_return false;
  }
  if (redeemedLeft) {
    _showSnackSafe(ctx.context, QStringLiteral("A payment was added meanwhile. Please void the order again."), kRed);
    co_return false;
  }
  co_return true;
}

QCoro::Task<> _doVoidOrder(OrderUiContext ctx) {
  OrderSession* orders = ctx.context.orders;
  const QString id = QString::fromStdString(ctx.orderId);
  logd(kLogTag, QStringLiteral("_doVoidOrder: Starting void for %1").arg(id));
  co_await orders->editOrder(
      ctx.orderId,
      [](Json& ticket) {
        ticket["voided"] = true;
        ticket["status"] = "VOIDED";
        ticket["open"] = false;
        if (!ticket.contains("data") || !ticket["data"].is_object()) ticket["data"] = Json::object();
        if (!ticket["data"].contains("order") || !ticket["data"]["order"].is_object()) ticket["data"]["order"] = Json::object();
        ticket["data"]["order"]["voided"] = true;
        Json& lines = ticket["data"]["details"];
        if (!lines.is_array()) return;
        for (Json& line : lines) {
          if (!line.is_object()) continue;
          const Json kind = line.value("kind", Json());
          const std::string k = kind.is_string() ? kind.get<std::string>() : kind.dump();
          if (k == "SEPARATOR" || k == "NOTE") continue;
          line["status"] = "TO_VOID";
          if (line.contains("subs") && line["subs"].is_array())
            for (Json& sub : line["subs"])
              if (sub.is_object()) sub["status"] = "TO_VOID";
        }
      },
      ctx.subIdx);
  logd(kLogTag, QStringLiteral("_doVoidOrder: ticket closed, voided and its items set to TO_VOID"));
  logd(kLogTag, QStringLiteral("_doVoidOrder: Calling upsertOrderRemote..."));
  const SaveResult saved = co_await orders->upsertOrderRemote(ctx.orderId);
  if (saved.ok()) logd(kLogTag, QStringLiteral("_doVoidOrder: upsertOrderRemote completed successfully"));
  else loge(kLogTag, QStringLiteral("_doVoidOrder: upsertOrderRemote FAILED: %1").arg(QString::fromStdString(saved.message())));
  const Json master = orders->snapshot(ctx.orderId, -1).value_or(Json::object());
  logd(kLogTag, QStringLiteral("_doVoidOrder: After upsert - order open=%1, voided=%2")
                    .arg(QString::fromStdString(master.value("open", Json()).dump()),
                         QString::fromStdString(master.value("voided", Json()).dump())));
  _showSnackSafe(ctx.context, QStringLiteral("Order voided"));
  if (ctx.context.services && ctx.context.services->notifyManagers) {
    const Json data = master.value("data", Json::object());
    const Json order = data.is_object() ? data.value("order", Json::object()) : Json::object();
    ctx.context.services->notifyManagers(
        QStringLiteral("void"), Json{{"daily_seq", master.value("daily_seq", Json())},
                                     {"grand_total", order.is_object() ? order.value("grand_total", Json()) : Json()},
                                     {"order_id", ctx.orderId}});
  }
  _maybeAutoReceiptAfterVoid(ctx, ctx.subIdx);
  _maybeAutoKitchenAfterVoid(ctx);
}

void _maybeAutoKitchenAfterVoid(const OrderUiContext& ctx) {
  if (!_workflowOn(ctx.context, "kitchen_after_void") || _autoKitchenInFlight().count(ctx.orderId)) return;
  _autoKitchenInFlight().insert(ctx.orderId);
  QCoro::Task<> work = kitchenAfterVoid(ctx.context, ctx.orderId, ctx.subIdx);
  if (ctx.context.services && ctx.context.services->tasks)
    ctx.context.services->tasks->start(QStringLiteral("auto_kitchen_after_void"), std::move(work));
  else runDetached(std::move(work));
}

QCoro::Task<> _handleItemVoid(OrderUiContext ctx, Json event) {
  OrderSession* orders = ctx.context.orders;
  if (!orders) co_return;
  std::string lineId;
  if (event.is_object() && event.contains("detailId") && !event["detailId"].is_null()) {
    const Json& v = event["detailId"];
    lineId = v.is_string() ? v.get<std::string>() : v.dump();
  } else if (auto selected = orders->selectedDetailId(ctx.orderId, ctx.subIdx)) {
    lineId = *selected;
  }
  if (lineId.empty()) co_return;
  co_await orders->editOrder(
      ctx.orderId,
      [&](Json& ticket) {
        Json& lines = ticket["data"]["details"];
        if (!lines.is_array()) return;
        for (Json& line : lines)
          if (line.is_object() && _idOf(line) == lineId) {
            // A line the kitchen has must be voided there too.
            line["status"] = upperOf(line.value("status", Json())) == QLatin1String("PLACED") ? "TO_VOID" : "VOID";
            return;
          }
      },
      ctx.subIdx);
}

QCoro::Task<bool> _handleSplitReopen(OrderUiContext ctx) {
  OrderSession* orders = ctx.context.orders;
  if (!orders || !ctx.context.page || missingSplit(*orders, ctx)) co_return false;
  const QStringList lines{QStringLiteral("Are you sure you want to reopen this voided split ticket?")};
  auto ask = askDialog(ctx.context.page, QStringLiteral("Reopen Split"), lines, QStringLiteral("Reopen"), false);
  const bool yes = co_await std::move(ask);
  if (!yes) co_return false;
  co_await orders->editOrder(
      ctx.orderId,
      [](Json& ticket) {
        ticket["voided"] = false;
        ticket["status"] = nullptr;
        ticket["open"] = true;
        ticket["facts"]["order_voided"] = false;
        ticket["data"]["order"]["voided"] = false;
        // The voided payment records stay: they are the trace of the money given back.
      },
      ctx.subIdx);
  co_await orders->upsertOrderRemote(ctx.orderId);
  if (ctx.context.page) _showSnackSafe(ctx.context, QStringLiteral("Split ticket reopened"));
  co_return true;
}

QCoro::Task<bool> _handleOrderClose(OrderUiContext ctx) {
  OrderSession* orders = ctx.context.orders;
  if (!orders) co_return false;
  try {
    co_await orders->editOrder(ctx.orderId, [](Json& ticket) { ticket["open"] = false; }, ctx.subIdx);
    _showSnackSafe(ctx.context, QStringLiteral("Order closed"));
    co_return true;
  } catch (const std::exception& e) {
    loge(kLogTag, QStringLiteral("_handleOrderClose failed: %1").arg(QString::fromUtf8(e.what())));
    _showSnackSafe(ctx.context, QStringLiteral("Failed to close order: %1").arg(QString::fromUtf8(e.what())), kRed);
  }
  co_return false;
}

}  // namespace kestrio::order_ui_dispatcher
