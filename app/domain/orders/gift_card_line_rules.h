#pragma once
// Gift cards sold or reloaded as order lines: the gift-card dialog's key rules and the
// line it adds. Pure rules.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio::gift_card_rules {

inline constexpr int kMaxAmountWholeDigits = 7;
inline constexpr double kMaxAmount = 9999999.99;

// A pad key ("0".."9", ".") on the amount: one point at most, two digits after it and
// seven before it.
QString appendAmountKey(const QString& text, const QString& key);
// A pad key on the card number: digits only.
QString appendCardKey(const QString& text, const QString& key);
// The amount typed, when it reads as a number above 0 and at most kMaxAmount.
std::optional<double> amountOf(const QString& text);

// The GIFTCARD line "giftcard-<micros>", its money and counts as numbers.
Json giftCardLine(const std::string& cardNumber, double amount, bool reload, std::int64_t micros);
// A menu item that sells a gift card: marked `giftcard`, or named one ("Gift Card",
// "giftcard", any case and spacing). Its tap opens the card dialog, so no such line goes
// on a ticket without its card number.
bool sellsGiftCard(const Json& menuItem);
// Whether a ticket of the order (the master or a split) already sells or loads the card.
bool holdsCard(const Json& order, const std::string& cardNumber);

}  // namespace kestrio::gift_card_rules
