/*
 * Turns key presses, picked payments and mode changes into a single state, and derives from it
 * what is shown and what submitting does. The amount is kept as digits of cents, with "0" standing
 * for nothing typed. Each change ends in touch(), once the fields agree, so a listener on changed
 * reads a finished state. The provider is asked again through its callback whenever a rule needs
 * it. Submitting only calls a handler; the model itself then leaves amount and picks in place.
 */
#include "app/apps/ecr/ecr_keypad_model.h"

#include <algorithm>

#include "app/utils/money.h"

namespace kestrio {

namespace {
// Counted in cents, ten digits reach 99,999,999.99, a number of cents that no longer fits 32 bits.
constexpr std::size_t kMaxDigits = 10;
}

EcrKeypadModel::EcrKeypadModel(EcrKeypadHandlers handlers, ProviderFn provider, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)), provider_(std::move(provider)) {}

// The lone "0" is replaced, not extended, so "5" then "00" gives "500", five dollars. A key that
// would pass the limit is dropped whole: after nine digits "00" is refused while "7" still fits.
void EcrKeypadModel::_onDigit(const std::string& key) {
  if (amount_ == "0") {
    if (key == "00") return;
    amount_ = key;
  } else if (amount_.size() + key.size() <= kMaxDigits) {
    amount_ += key;
  } else {
    return;
  }
  touch();
}

void EcrKeypadModel::_onBackspace() {
  amount_ = amount_.size() <= 1 ? std::string("0") : amount_.substr(0, amount_.size() - 1);
  touch();
}

void EcrKeypadModel::_onClear() {
  amount_ = "0";
  touch();
}

std::vector<EcrMode> EcrKeypadModel::menuModes(bool hasProvider) {
  std::vector<EcrMode> out{EcrMode::sale, EcrMode::refund, EcrMode::void_};
  if (hasProvider) out.push_back(EcrMode::adjust);
  out.push_back(EcrMode::transactions);
  if (hasProvider) out.push_back(EcrMode::batch);
  out.push_back(EcrMode::settings);
  return out;
}

// Only the modes without a submit clear the amount. Digits typed for a sale stay when switching to
// refund, and the picks stay in every case.
void EcrKeypadModel::chooseMode(EcrMode mode) {
  mode_ = mode;
  if (mode == EcrMode::transactions || mode == EcrMode::batch || mode == EcrMode::settings) amount_ = "0";
  touch();
}

bool EcrKeypadModel::isPaxRefund() const { return provider() == PaymentProvider::pax; }

EcrAmountBox EcrKeypadModel::amountBox() const {
  switch (mode_) {
    case EcrMode::void_:
      return EcrAmountBox::voidHeader;
    case EcrMode::refund:
      return isPaxRefund() ? EcrAmountBox::amount : EcrAmountBox::refundHeader;
    case EcrMode::adjust:
      return EcrAmountBox::adjustHeader;
    default:
      return EcrAmountBox::amount;
  }
}

EcrContent EcrKeypadModel::content() const {
  switch (mode_) {
    case EcrMode::refund:
      return isPaxRefund() ? EcrContent::digitPad : EcrContent::refundPicker;
    case EcrMode::void_:
      return EcrContent::voidPicker;
    case EcrMode::adjust:
      return EcrContent::adjustPicker;
    case EcrMode::transactions:
      return EcrContent::transactions;
    case EcrMode::batch:
      return EcrContent::batch;
    case EcrMode::settings:
      return EcrContent::settings;
    default:
      return EcrContent::digitPad;
  }
}

bool EcrKeypadModel::showsSubmit() const {
  return mode_ != EcrMode::transactions && mode_ != EcrMode::batch && mode_ != EcrMode::settings;
}

bool EcrKeypadModel::submitEnabled() const {
  switch (mode_) {
    case EcrMode::sale:
      return amount_ != "0";
    case EcrMode::refund:
      return isPaxRefund() ? amount_ != "0" : selectedRefund_.has_value();
    case EcrMode::void_:
      return selectedVoid_.has_value();
    case EcrMode::adjust:
      return selectedAdjust_.has_value();
    default:
      return false;
  }
}

// A picked refund sends the payment's own amount; the typed digits count only for a PAX refund. A
// handler that is not set is skipped.
void EcrKeypadModel::_onSubmit() {
  const std::int64_t cents = parseCents(amount_).value_or(0);
  switch (mode_) {
    case EcrMode::sale:
      if (handlers_.onSale) handlers_.onSale(cents);
      break;
    case EcrMode::refund:
      if (isPaxRefund()) {
        if (handlers_.onSimpleRefund) handlers_.onSimpleRefund(cents);
      } else if (selectedRefund_ && handlers_.onRefund) {
        handlers_.onRefund(selectedRefund_->toPaymentContext(), selectedRefund_->amountCents);
      }
      break;
    case EcrMode::void_:
      if (selectedVoid_ && handlers_.onVoid) handlers_.onVoid(selectedVoid_->toPaymentContext());
      break;
    case EcrMode::adjust:
      if (selectedAdjust_ && handlers_.onTipAdjust) handlers_.onTipAdjust(selectedAdjust_->toPaymentContext(), cents);
      break;
    default:
      break;
  }
}

// Starts the new tip from 0, unlike _adjustTipTransaction, which loads the current tip.
void EcrKeypadModel::pickAdjust(const AdjustableTransaction& t) {
  selectedAdjust_ = t;
  amount_ = "0";
  touch();
}

void EcrKeypadModel::changeAdjust() {
  selectedAdjust_.reset();
  amount_ = "0";
  touch();
}

void EcrKeypadModel::pickVoid(const VoidableTransaction& t) {
  if (t.isOrderVoided) return;
  selectedVoid_ = t;
  touch();
}

void EcrKeypadModel::pickRefund(const RefundableTransaction& t) {
  selectedRefund_ = t;
  touch();
}

// The pick is a copy, so a row is recognised by its ids; a voided order never shows as selected.
bool EcrKeypadModel::isVoidRowSelected(const VoidableTransaction& t) const {
  return !t.isOrderVoided && selectedVoid_ && selectedVoid_->orderId == t.orderId &&
         selectedVoid_->transId == t.transId;
}

bool EcrKeypadModel::isRefundRowSelected(const RefundableTransaction& t) const {
  return selectedRefund_ && selectedRefund_->transId == t.transId;
}

void EcrKeypadModel::_adjustTipTransaction(const EcrTransactionInfo& e) {
  mode_ = EcrMode::adjust;
  amount_ = std::to_string(e.tipCents);
  selectedAdjust_ = e.toAdjustable();
  touch();
}

// The amount set here matters for PAX alone: _onSubmit sends these digits there and otherwise
// reads the pick's amountCents.
void EcrKeypadModel::_refundTransaction(const EcrTransactionInfo& e) {
  mode_ = EcrMode::refund;
  amount_ = std::to_string(e.amountCents);
  selectedRefund_ = e.toRefundable();
  touch();
}

void EcrKeypadModel::_voidTransaction(const EcrTransactionInfo& e) {
  mode_ = EcrMode::void_;
  selectedVoid_ = e.toVoidable();
  touch();
}

// Goes back one step at a time. With a tip payment picked, the first press drops the pick, the
// second returns to sale, and the third returns false without emitting changed, leaving the press
// to the caller.
bool EcrKeypadModel::handleBackPress() {
  if (mode_ == EcrMode::adjust && selectedAdjust_) {
    selectedAdjust_.reset();
    amount_ = "0";
  } else if (mode_ == EcrMode::void_ && selectedVoid_) {
    selectedVoid_.reset();
  } else if (mode_ == EcrMode::refund && selectedRefund_) {
    selectedRefund_.reset();
    amount_ = "0";
  } else if (mode_ == EcrMode::sale) {
    return false;
  } else {
    mode_ = EcrMode::sale;
    amount_ = "0";
    selectedVoid_.reset();
    selectedRefund_.reset();
    selectedAdjust_.reset();
  }
  touch();
  return true;
}

void EcrKeypadModel::resetAmount() {
  amount_ = "0";
  selectedVoid_.reset();
  selectedRefund_.reset();
  selectedAdjust_.reset();
  touch();
}

void EcrKeypadModel::setAmount(const std::string& digits) {
  amount_ = digits;
  touch();
}

// A square window counts as portrait. At 1280 by 800 the column is capped at 500 and submit is 48
// high; at 360 by 640 the column takes 360 and submit 64.
EcrKeypadLayout EcrKeypadModel::layoutFor(QSize window, int availableHeight) {
  EcrKeypadLayout l;
  l.landscape = window.width() > window.height();
  l.columnWidth = std::min(window.width(), l.landscape ? 500 : 400);
  l.compact = availableHeight < 500;
  l.submitHeight = l.landscape ? 48 : 64;
  l.submitSpace = l.landscape ? 8 : 16;
  return l;
}

}  // namespace kestrio
