#pragma once
// What the handheld pay pages read from an order and write into its payments: the open
// orders' order and tile texts, the amount due, the gift-card amount checks and the
// cash and gift-card records.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

namespace l10n {
class AppLocalizations;
}

namespace handheld_pay {

// "daily_seq" written as text and read as an integer; 0 when missing or not a number.
int ticketNumber(const Json& order);
// Copies of the orders, highest ticket number first.
std::vector<Json> sortedByTicket(const std::vector<const Json*>& orders);

// The kind's label: the five known kinds by their catalogue entry, another kind verbatim,
// none as "Order".
QString kindLabel(const QString& kind, const l10n::AppLocalizations& texts);
// A number with two decimals; a text read as a number first; "0.00" otherwise.
QString money(const Json& value);
// data.order.grand_total, else data.order.balance (null when neither).
Json tileAmount(const Json& order);
// "Table <t> · <customer> · <server or cashier>", the parts that are there.
QString tileSecondLine(const Json& order, const l10n::AppLocalizations& texts);

// What is left to pay: the pricing's "remaining" (the grand total less approved
// payments); an order priced without it: "grand_total", else "balance" (the other way
// round with balanceFirst, as after a tip). 0 without an order.
double amountDue(const std::optional<Json>& order, bool balanceFirst = false);

// The redeem amount typed in the gift-card dialog against the card and the order.
struct RedeemCheck {
  std::optional<double> amount;    // set when it may be redeemed
  std::optional<QString> message;  // why not
};
RedeemCheck checkRedeemAmount(const QString& typed, double balance, double due);
// The last four characters, the whole number when shorter.
QString cardLastFour(const QString& cardNumber);

// The cash payment of `amount` dollars on the payment template.
Json cashRecord(Json paymentTemplate, double amount);

struct GiftCardRedemption {
  QString cardNumber;
  double amount = 0;
  double balance = 0;     // before
  double newBalance = 0;
  std::optional<std::string> txId;
};
Json giftCardRecord(Json paymentTemplate, const GiftCardRedemption& redemption);

// data.<key> of a settings document's data map when it is a boolean, else `fallback`.
bool setting(const Json* data, const char* key, bool fallback);

}  // namespace handheld_pay
}  // namespace kestrio
