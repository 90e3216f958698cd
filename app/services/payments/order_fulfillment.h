#pragma once
// Uses the coupon redemptions and activates or reloads the gift cards of a paid order,
// over the redeemer and ledger seams. Works on the caller's snapshot: marks what
// succeeded on it and stores nothing.
#include <QCoro/QCoroTask>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/domain/orders/coupon_fulfillment.h"
#include "app/domain/orders/giftcard_fulfillment.h"
#include "app/services/payments/coupon_redeemer.h"
#include "app/services/payments/gift_card_ledger.h"
#include "kestrio/json.h"

namespace kestrio {

struct CouponFulfillmentResult {
  int processed = 0;
};

// One gift-card line's load: an ACTIVATE (a new card is made first) or a RELOAD.
struct GiftCardLoad {
  std::string lineId;  // the line's "id", which its marks are copied back by
  std::string cardNumber;
  double amount = 0;
  bool reload = false;
  std::string reference;  // "LOAD-<line id>"
};

struct GiftCardFulfillmentResult {
  int processed = 0;
  int failed = 0;
  // The loads made this run, whose intents wait for the line marks to be stored.
  std::vector<GiftCardLoad> loaded;
};

// Where each load is kept as an intent before it is sent, so a station that stops
// between the load and its mark finishes it at a later flush under the same reference.
// `keep` completes false when the intent could not be kept: that load is not made.
// `settle` follows an answer that ended the load (refused: the intent goes) or a lost
// one (the intent stays for the flush); `recorded` once the line's marks are stored.
struct GiftCardLoadIntents {
  std::function<QCoro::Task<bool>(GiftCardLoad load)> keep;
  std::function<QCoro::Task<>(GiftCardLoad load, bool refused)> settle;
  std::function<QCoro::Task<>(GiftCardLoad load)> recorded;
  // A line whose load is kept already and finished by its own entry: not sent here.
  std::function<bool(const std::string& lineId)> keptElsewhere;
};

// The reference a gift-card line's ACTIVATE or RELOAD is made under: "LOAD-<line id>".
std::string giftCardLoadReference(const Json& line, const std::string& orderId, std::size_t index);

// Makes one load: a new card is created first when the backend does not know it.
QCoro::Task<GiftCardTxResult> loadGiftCard(GiftCardLedger& service, GiftCardLoad load, std::string orderId);

QCoro::Task<CouponFulfillmentResult> fulfillCouponsInOrder(CouponRedeemer& service, Json& order, std::string orderId);
QCoro::Task<GiftCardFulfillmentResult> fulfillGiftCardsInOrder(GiftCardLedger& service, Json& order,
                                                               std::string orderId,
                                                               const GiftCardLoadIntents* intents = nullptr);

}  // namespace kestrio
