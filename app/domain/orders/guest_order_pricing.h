#pragma once
// What the backend makes of a guest's order before it stores it: every new line is built
// again from the store's published menu (item, size and modifiers, at the menu's prices)
// and the whole order is repriced by the program's own pricing. A guest's device never
// sets the money of what it orders.
#include <QDateTime>
#include <cstdint>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::guest_order {

// The texts a guest sees when the backend refuses a line.
inline constexpr const char* kNotOnMenu = "an item is no longer on the menu";
inline constexpr const char* kPriceChanged = "a price changed: please review your cart";
inline constexpr const char* kOverLimit = "a choice is over its limit: please review your cart";
inline constexpr const char* kMissingChoice = "a required choice is missing: please review your cart";
inline constexpr const char* kNoteTooLong = "a note is too long: please shorten it";

// Rebuilds the lines of `order` whose ids are in `newLineIds` from `menu` (the published
// menu document, with or without its "data" wrapper): an item of the first group's
// categories, its size, its modifiers within every group's minimum, choose-one and
// maximum, its count and its note; of the guest's line only its id is kept. Then
// reprices the order. The refusal text, or "" when every new line is one the pages offer
// (at the price the guest was shown, when the line names one). On a refusal the order is
// left half-built: the caller stores nothing.
std::string priceGuestOrder(Json& order, const std::vector<std::string>& newLineIds, const Json& menu,
                            const QDateTime& now);

// The backend's figures of a priced order: grand total and what a card still pays
// (under the online cash discount the card price; `cdCents` of it is the surcharge and
// `cashDueCents` what the cash price leaves). `refundNoticedCents` is card money the store
// was told to give back (paid above the total): it pays nothing of what the order owes now.
struct GuestOrderFigures {
  std::string grandTotal = "0.00";
  std::string amountDue = "0.00";
  long long amountDueCents = 0;
  long long cashDueCents = 0;
  long long cdCents = 0;
};
GuestOrderFigures guestOrderFigures(const Json& order, std::int64_t refundNoticedCents = 0);

// What was paid: the sum of the approved sales' amounts as the cards were charged, and the
// surcharge part of it (each sale's `cd`).
struct GuestPaidFigures {
  long long paidCents = 0;
  long long surchargeCents = 0;
};
GuestPaidFigures guestPaidFigures(const Json& order);

}  // namespace kestrio::guest_order
