#pragma once
// Activates or reloads the gift cards a paid order sold. Works on the caller's
// snapshot: marks the lines that succeeded on it and stores nothing.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

enum class GiftCardTxType { ACTIVATE, RELOAD, REDEEM, BALANCE, VOID, ADJUST };

struct GiftCardTxResult {
  bool success = false;
  std::string message;
  Json txId = nullptr;        // text or null
  Json newBalance = nullptr;  // number or null
};

// What fulfilment needs of the gift-card service. Failures come back as values (a null
// card, an unsuccessful result); none of these throws.
class GiftCardLedger {
 public:
  virtual ~GiftCardLedger() = default;
  virtual QCoro::Task<Json> findByCardNumber(std::string cardNumber) = 0;
  virtual QCoro::Task<Json> createCard(std::string cardNumber, bool orgWide, double balance) = 0;
  virtual QCoro::Task<GiftCardTxResult> transact(std::string cardNumber, GiftCardTxType type, double amount,
                                                 std::string refNumber) = 0;
};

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
