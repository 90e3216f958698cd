#pragma once
// Activates or reloads the gift cards a paid order sold. Works on the caller's
// snapshot: marks the lines that succeeded on it and stores nothing.
#include <QCoro/QCoroTask>
#include <string>

#include "app/services/payments/gift_card_ledger.h"
#include "kestrio/json.h"

namespace kestrio {

struct GiftCardFulfillmentResult {
  int processed = 0;
  int failed = 0;
};

// Card numbers in log lines show the last four digits only.
std::string maskedCardNumber(const std::string& cardNumber);
bool hasUnfulfilledGiftCards(const Json& order);
QCoro::Task<GiftCardFulfillmentResult> fulfillGiftCardsInOrder(GiftCardLedger& service, Json& order,
                                                               std::string orderId);

}  // namespace kestrio
