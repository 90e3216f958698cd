#pragma once
// Which gift cards a paid order sold are still to be activated or reloaded, and how a
// card number shows in the log.
#include <string>

#include "kestrio/json.h"

namespace kestrio {

// Card numbers in log lines show the last four digits only.
std::string maskedCardNumber(const std::string& cardNumber);
// A gift-card line neither fulfilled nor voided.
bool giftCardLineDue(const Json& line);
bool hasUnfulfilledGiftCards(const Json& order);

}  // namespace kestrio
