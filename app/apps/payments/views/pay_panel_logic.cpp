/*
 * Works out what a payment applies from the ticket, read afresh from the order session, the
 * selected method and the customer pay in cents. A new method, balance or typed amount ends in
 * calc, which fills the applied amount, discount, change and field texts and then calls
 * onChanged_. A new method or balance first resets the customer pay through initCustPay and
 * afterwards rebuilds the quick amounts. The selection stored in the customer pay field is working
 * state: it decides whether the next key replaces the amount or extends it.
 */
#include "app/apps/payments/views/pay_panel_logic.h"

#include <QString>
#include <cmath>

#include "app/apps/payments/services/payment_recorder.h"
#include "app/services/customer_display/cust_disp_helper.h"
#include "app/state/orders/order_session.h"
#include "app/apps/payments/views/pay_panel_settings.h"
#include "app/state/settings_values.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/utils/map_path.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using settings::isTrue;

// The keypad appends digits without limit; a customer pay stays below ten million dollars.
constexpr std::int64_t kMaxCustPayCents = 999'999'999;

// The result points into `ticket` or at the static null, so the ticket must outlive it. A missing
// ticket and a missing path look the same to the caller.
const Json& at(const std::optional<Json>& ticket, const JsonPath& path) {
  static const Json none;
  if (!ticket) return none;
  const Json* found = findIn(*ticket, path);
  return found ? *found : none;
}

// Order amounts may be stored as text: "12.34" reads as 12.34, and a missing value counts as 0.
double number(const std::optional<Json>& ticket, const JsonPath& path) { return safeFloat(at(ticket, path), 0.0); }

bool flag(const std::optional<Json>& ticket, const JsonPath& path) { return isTrue(at(ticket, path)); }

QString money2(double dollars) { return QString::fromStdString(moneyText(dollars)); }

// Selection from 0 to the text's end is the state custPaySelected looks for, so a field built here
// is overwritten by the next digit.
PanelField allSelected(QString text) {
  PanelField field;
  field.text = std::move(text);
  field.selectionStart = 0;
  field.selectionEnd = static_cast<int>(field.text.size());
  return field;
}

PanelField plain(QString text) {
  PanelField field;
  field.text = std::move(text);
  field.selectionStart = field.selectionEnd = static_cast<int>(field.text.size());
  return field;
}

// The helper is taken by value so that the coroutine frame owns a share of it until setDisplay has
// finished.
QCoro::Task<> sendKeepingHelper(std::shared_ptr<CustDispHelper> helper, QString orderId, QString status) {
  co_await helper->setDisplay(std::move(orderId), std::move(status));
}

}  // namespace

PayPanelLogic::PayPanelLogic(PayPanelContext context, std::string orderId, int idx, std::int64_t balanceCents,
                             EventFn onEvent, std::function<void()> onChanged)
    : context_(std::move(context)),
      orderId_(std::move(orderId)),
      idx_(idx),
      initialBalanceCents_(balanceCents),
      onEvent_(std::move(onEvent)),
      onChanged_(std::move(onChanged)) {
  // Payments kept earlier go onto their orders as soon as those can be edited again.
  if (context_.recorder) context_.recorder->flushInBackground();
  _initialize();
}

PayPanelLogic::~PayPanelLogic() { dispose(); }

// The method is set first because the default customer pay depends on it. initCustPay runs calc,
// so onChanged_ already fires during construction, before the quick amounts are filled.
void PayPanelLogic::_initialize() {
  _method = PayMethod::cash;
  if (PaySettings(context_.store).defaultToCredit()) _method = PayMethod::credit_card;
  _balanceCents = initialBalanceCents_;
  balanceController_ = plain(formatCents(initialBalanceCents_));
  payCashController_ = custPayController_ = tenderController_ = cdController_ = plain(QStringLiteral("0.00"));
  initCustPay();
  _quickAmounts = computeQuickAmounts();
}

// Each calculation takes its own snapshot, so a change to the order shows at the next calc.
// Without an order session there is no ticket, and the amounts are computed from zeros.
std::optional<Json> PayPanelLogic::readTicket() const {
  if (!context_.orders) return std::nullopt;
  return context_.orders->snapshot(orderId_, idx_);
}

// The kind is compared in lower case, so "3rd Party" and "ONLINE_DELIVERY" both match.
bool PayPanelLogic::is3rdParty(const std::optional<Json>& ticket) {
  if (!ticket || !ticket->is_object()) return false;
  const std::string kind = settings::lower(settings::textOr(ticket->value("kind", Json(nullptr))));
  return kind == "online_delivery" || kind == "3rd party";
}

// The inputs come from two places: the switch, rate and remaining amount from the order, the
// round-up and effective rate from the ticket's own copy of the fee settings. With 8.50 remaining
// and both rates at 0.04, the card price is 8.84 and the discount 0.34.
CdCalculationResult PayPanelLogic::computeAmounts(const std::optional<Json>& ticket) const {
  return calculateCdAmounts(flag(ticket, {"data", "settings", "fees", "cd_roundup"}),
                            flag(ticket, {"data", "order", "enable_cd"}), is3rdParty(ticket),
                            flag(ticket, {"data", "order", "is_cd2"}), number(ticket, {"data", "order", "remaining"}),
                            number(ticket, {"data", "order", "cd_rate_v"}),
                            number(ticket, {"data", "settings", "fees", "cd_effective"}));
}

double PayPanelLogic::taxTotal(const std::optional<Json>& ticket) const {
  return number(ticket, {"data", "order", "tax", "total"});
}

bool PayPanelLogic::cashTaxIncluded(const std::optional<Json>& ticket) const {
  return flag(ticket, {"data", "settings", "fees", "cash_tax_included"});
}

QString PayPanelLogic::formatCents(std::int64_t cents) { return QString::fromStdString(centsToMoneyText(cents)); }

// Only credit_card takes the card price; gift card, on-house and the other methods follow the cash
// rules.
void PayPanelLogic::calc() {
  if (_method == PayMethod::credit_card)
    calcCredit();
  else
    calcCash();
}

void PayPanelLogic::initCustPay() {
  const auto ticket = readTicket();
  const auto amounts = computeAmounts(ticket);
  // The default is the amount due: under cash_tax_included that leaves the tax out, as
  // the exact quick amount does, so a one-tap cash payment shows no change.
  double due = amounts.cashPrice;
  // With 10.80 remaining, 0.80 of it tax, and cash_tax_included on, the due is 10.00. calcCash and
  // computeQuickAmounts make the same deduction; the three must agree or the default would show
  // change or fall short.
  if (cashTaxIncluded(ticket)) due -= taxTotal(ticket);
  // Set before calc, which reads _custPayCents. A due below zero becomes 0.
  _custPayCents = std::max<std::int64_t>(0, dollarsToCents(_method == PayMethod::credit_card ? amounts.cardPrice : due));
  custPayController_ = allSelected(formatCents(_custPayCents));
  calc();
}

// Splits the customer pay into the applied amount and the change. 10.00 on a due of 8.50 applies
// 8.50 and gives 150 cents of change.
void PayPanelLogic::calcCash() {
  const auto ticket = readTicket();
  const auto amounts = computeAmounts(ticket);
  double due = amounts.cashPrice;
  if (cashTaxIncluded(ticket)) due -= taxTotal(ticket);
  const double paid = centsToDollars(_custPayCents);
  // The due keeps fractions of a cent while the customer pay is whole cents. A due of 9.984
  // defaults to 998 cents, so 9.98 falls short and takes the part payment branch.
  if (paid >= due) {
    _payAmount = due;
    _cdAmount = amounts.amount;
    payCashController_ = plain(money2(due));
    cdController_ = plain(money2(amounts.amount));
    _changeCents = dollarsToCents(paid - due);
    tenderController_ = plain(money2(paid - due));
  } else {
    // A part payment earns its share of the discount: 0.34 on 8.50 is a ratio of 0.04, so paying
    // 5.00 carries 0.20. The test against zero avoids a division by a zero price.
    const double ratio = amounts.cashPrice > 0 ? amounts.amount / amounts.cashPrice : 0.0;
    _payAmount = paid;
    _cdAmount = ratio * paid;
    payCashController_ = plain(money2(paid));
    cdController_ = plain(money2(ratio * paid));
    _changeCents = 0;
    tenderController_ = plain(QStringLiteral("0.00"));
  }
  if (onChanged_) onChanged_();
}

// A card gives no change, so an overpayment lowers the customer pay instead. The cash field still
// shows the cash price, for comparison with the card amount.
void PayPanelLogic::calcCredit() {
  const auto amounts = computeAmounts(readTicket());
  const double paid = centsToDollars(_custPayCents);
  payCashController_ = plain(money2(amounts.cashPrice));
  _changeCents = 0;
  tenderController_ = plain(QStringLiteral("0.00"));
  if (paid >= amounts.cardPrice) {
    _payAmount = amounts.cardPrice;
    _cdAmount = amounts.amount;
    cdController_ = plain(money2(amounts.amount));
    // A card is never charged more than the card amount.
    if (paid > amounts.cardPrice) {
      // With a card price of 8.84, a typed 10.00 is rewritten to 884 cents and selected again, so
      // the next digit starts a new amount.
      _custPayCents = dollarsToCents(amounts.cardPrice);
      custPayController_ = allSelected(formatCents(_custPayCents));
    }
  } else {
    // The share is taken of the card price here, not of the cash price as in calcCash, because the
    // amount paid is a card amount.
    const double ratio = amounts.cardPrice > 0 ? amounts.amount / amounts.cardPrice : 0.0;
    _payAmount = paid;
    _cdAmount = ratio * paid;
    cdController_ = plain(money2(ratio * paid));
  }
  if (onChanged_) onChanged_();
}

// Offers the exact due, the next whole dollar, the next multiples of 5 and 10 dollars, then 50 and
// 100. The list keeps that order and is not sorted: 60.00 gives 60, 61, 65, 70, 50, 100.
std::vector<std::int64_t> PayPanelLogic::computeQuickAmounts() const {
  const auto ticket = readTicket();
  const auto amounts = computeAmounts(ticket);
  double exactDollars = amounts.cardPrice;
  if (_method != PayMethod::credit_card) {
    exactDollars = amounts.cashPrice;
    if (cashTaxIncluded(ticket)) exactDollars -= taxTotal(ticket);
  }
  const std::int64_t exact = dollarsToCents(exactDollars);
  // Adding 1 after the floor means a whole amount moves on as well: 1234 gives 1300, and 6000
  // gives 6100.
  const std::int64_t nextDollar = (static_cast<std::int64_t>(std::floor(static_cast<double>(exact) / 100.0)) + 1) * 100;
  const std::int64_t dollars = nextDollar / 100;
  auto nextMultiple = [&](std::int64_t of) {
    // The second modulo keeps the remainder at zero or above when the dollars are negative. For 13
    // dollars and a step of 5 the rest is 3, so the result is 13 - 3 + 5 = 15 dollars.
    const std::int64_t rest = ((dollars % of) + of) % of;
    return rest == 0 ? nextDollar : (dollars - rest + of) * 100;
  };
  std::vector<std::int64_t> list;
  // Equal candidates are listed once: for 49.99 the next dollar, five, ten and the fixed 50 are
  // all 5000, which leaves 4999, 5000 and 10000.
  for (std::int64_t candidate : {exact, nextDollar, nextMultiple(5), nextMultiple(10), std::int64_t{5000},
                                 std::int64_t{10000}})
    if (std::find(list.begin(), list.end(), candidate) == list.end()) list.push_back(candidate);
  return list;
}

void PayPanelLogic::setCustPayCents(std::int64_t cents, bool /*keepSelection*/) {
  // Either way the whole new text ends up selected.
  _custPayCents = std::clamp<std::int64_t>(cents, 0, kMaxCustPayCents);
  custPayController_ = allSelected(formatCents(_custPayCents));
  calc();
  if (onChanged_) onChanged_();
}

// The amount as typed on the keypad: shown with the caret after it, nothing selected, so
// the next key adds to it.
void PayPanelLogic::setTypedCustPay(std::int64_t cents) {
  _custPayCents = std::clamp<std::int64_t>(cents, 0, kMaxCustPayCents);
  custPayController_ = PanelField{formatCents(_custPayCents), 0, 0};
  custPayController_.selectionStart = custPayController_.selectionEnd = static_cast<int>(custPayController_.text.size());
  calc();
  if (onChanged_) onChanged_();
}

// A selected amount (pre-filled, from a quick amount, or selected on focus) is replaced by
// the first key, as its highlight promises.
bool PayPanelLogic::custPaySelected() const {
  return custPayController_.selectionStart == 0 && custPayController_.selectionEnd > 0 &&
         custPayController_.selectionEnd == static_cast<int>(custPayController_.text.size());
}

// Digits shift in from the right as cents: 1, 2, 5, 0 typed from zero gives 12.50.
void PayPanelLogic::appendDigit(int digit) {
  if (digit < 0 || digit > 9) return;
  if (custPaySelected()) return setTypedCustPay(digit);
  // Checked before multiplying, so the result stays within the limit: 99,999,999 still accepts a
  // 9, while 100,000,000 ignores further digits.
  if (_custPayCents > (kMaxCustPayCents - digit) / 10) return;
  setTypedCustPay(_custPayCents * 10 + digit);
}

void PayPanelLogic::appendDoubleZero() {
  if (custPaySelected()) return setTypedCustPay(0);
  if (_custPayCents > kMaxCustPayCents / 100) return;
  setTypedCustPay(_custPayCents * 100);
}

// Drops the last digit even when the amount is selected: 12.34 becomes 1.23, unselected, and 5
// cents become 0.
void PayPanelLogic::backspace() { setTypedCustPay(_custPayCents / 10); }

void PayPanelLogic::handleCustPayTextChange(const QString& text) {
  QString bare = text;
  bare.remove(QLatin1Char(','));
  const auto value = parseDouble(bare.toStdString());
  // Text that is not a finite number leaves the amount as it was; "1,234.5" without its comma
  // becomes 123450 cents.
  if (!value || !std::isfinite(*value)) return;
  setCustPayCents(dollarsToCents(*value), true);
}

void PayPanelLogic::selectAllInCustPayField() {
  custPayController_.selectionStart = 0;
  custPayController_.selectionEnd = static_cast<int>(custPayController_.text.size());
}

// `cents` feeds only the balance field. The customer pay and quick amounts come from the ticket's
// remaining amount, so the order must already hold the new figures when this is called.
void PayPanelLogic::updateBalance(std::int64_t cents) {
  _balanceCents = cents;
  balanceController_ = plain(formatCents(cents));
  initCustPay();
  _quickAmounts = computeQuickAmounts();
  if (onChanged_) onChanged_();
}

void PayPanelLogic::postFrameCallback() {
  if (!context_.panel) return;
  custPayFocused_ = true;
  selectAllInCustPayField();
  calc();
  _quickAmounts = computeQuickAmounts();
  if (onChanged_) onChanged_();
}

// The method must change before the rest, since the default pay and the quick amounts both read
// it. An amount already typed is lost.
void PayPanelLogic::onMethodChanged(PayMethod method) {
  _method = method;
  initCustPay();
  _quickAmounts = computeQuickAmounts();
  if (onChanged_) onChanged_();
}

// May run before the destructor, which calls it again, hence the guard. Coroutines hold a weak
// pointer to alive_: false tells them the panel was disposed, an expired pointer that this object
// is gone.
void PayPanelLogic::dispose() {
  if (disposed_) return;
  disposed_ = true;
  *alive_ = false;
  balanceController_ = payCashController_ = custPayController_ = tenderController_ = cdController_ = PanelField{};
  custPayFocused_ = false;
  onChanged_ = nullptr;
}

CustDispHelper* PayPanelLogic::_custDisp() {
  if (_custDispResolved) return _custDispHelper.get();
  // Set before the attempt, so a missing or failed helper is not looked up again on each
  // broadcast.
  _custDispResolved = true;
  try {
    if (context_.store && context_.messages)
      _custDispHelper = CustDispHelper::fromContext(*context_.store, *context_.messages);
    _isCustomerPay = PaySettings(context_.store).customerPayMode();
  } catch (const std::exception&) {
    // What was resolved before the error stays.
  }
  return _custDispHelper.get();
}

void PayPanelLogic::_cdBroadcast(const QString& status) {
  if (!_custDisp()) return;
  // Started, not awaited; the task keeps the sender alive should the panel go first.
  sendKeepingHelper(_custDispHelper, QString::fromStdString(orderId_), status);
}

void PayPanelLogic::snack(const QString& message, std::optional<QColor> background, std::optional<int> ms) {
  if (!context_.panel || !context_.snacks) return;
  SnackOptions options;
  options.background = background;
  options.durationMs = ms;
  showSnack(*context_.snacks, PaySettings(context_.store).storeDocument(), message, options);
}

// Does not ask whether the panel still exists, because the store's bar outlives it; only the
// fallback to snack does.
void PayPanelLogic::snackAfterPanel(const QString& message, std::optional<QColor> background) {
  if (!context_.storeSnacks) return snack(message, background);
  SnackOptions options;
  options.background = background;
  showSnack(*context_.storeSnacks, PaySettings(context_.store).storeDocument(), message, options);
}

QWidget* PayPanelLogic::dialogParent() const { return context_.panel ? context_.panel->window() : nullptr; }

std::string PayPanelLogic::ticketNumber(const std::optional<Json>& ticket) const {
  // A ticket not yet numbered keeps 0 or -1 there.
  const Json& seq = at(ticket, {"daily_seq"});
  if (seq.is_number() && safeInt(seq, 0) <= 0) return orderId_;
  const auto text = settings::textOf(seq);
  return text && !text->empty() ? *text : orderId_;
}

}  // namespace kestrio
