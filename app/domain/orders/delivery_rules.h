#pragma once
// The delivery customer page's rules: fee tiers by distance, the fee list, the route
// and address replies of the places function, phone suggestions, history chips and the
// lines a re-order puts on an order.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::delivery {

// The "fees" document's delivery entries, defaults filled in.
struct FeeSettings {
  std::vector<double> fees{2.0, 2.5, 3.0, 5.0, 10.0};  // "delivery_fee", in tier order
  std::vector<double> bounds{2.0, 4.0};                // "by_distance", miles
  double radius = 8.0;                                 // "store_radius", miles

  // Throws std::runtime_error when a list holds anything but numbers.
  static FeeSettings from(const Json& feesData);
};

// The first tier whose bound the distance does not pass; none beyond every bound.
std::optional<std::size_t> tierIndex(const FeeSettings& settings, double miles);
// The tier's fee with two decimals.
std::optional<std::string> tierFeeText(const FeeSettings& settings, double miles);
// The first fee with two decimals; none when the list is empty.
std::optional<std::string> firstFeeText(const FeeSettings& settings);

struct FeeEntry {
  std::string label;     // "$2.00 (≤2.0 mi)"
  std::string value;     // "2.00"
  std::string subtitle;  // "≤2.0 mi", or "Any distance"
  double fee = 0;
  std::optional<double> maxDistance;  // none: unlimited
};
std::vector<FeeEntry> feeEntries(const FeeSettings& settings);
// The entry of the distance tier: the first whose bound is at least the distance.
std::optional<std::size_t> recommendedEntry(const std::vector<FeeEntry>& entries, double miles);
// A bound in its shortest form with at least one decimal: 2 -> "2.0", 2.5 -> "2.5".
std::string boundText(double miles);

struct Route {
  double miles = 0;
  std::int64_t minutes = 0;
};
// The first route of a "distance" reply; none without one or without both keys.
// Throws std::runtime_error for a distance that is no whole number or a duration that
// does not read as whole seconds.
std::optional<Route> readRoute(const Json& body);
// "3.2 mi • 11 mins"
std::string distanceText(const Route& route);
// "<street>, <city>, <state> <zip>" (an empty zip leaves the trailing blank).
std::string addressLine(const std::string& street, const std::string& city, const std::string& state,
                        const std::string& zip);

struct PlaceAddress {
  std::string street, city, state, zip;
};
// From a place's "address_components". Throws std::runtime_error for a component
// without a text long_name or short_name.
PlaceAddress readAddressComponents(const Json& components);

// The phone lookup's rows, one per phone number (by its digits), rows without digits
// left out, at most ten, in the order read.
Json phoneSuggestions(const Json& rows);
// The suggestion card's address line: addr1 and "<city> <state> <zip>", the non-empty
// ones joined by ", ".
std::string suggestionAddress(const Json& row);

// "12/7/2026" from created_at, or "Order <n>" (n counted from 1) when it does not parse.
std::string historyChipLabel(const Json& row, std::size_t index);

// A past order's lines for this order: voided and gift-card lines left out, each with a
// new id, `orderId`, the pending status, and without gift-card, coupon or redemption
// keys; a line that carried a redemption also loses its discount entries (kind DISC).
Json reorderLines(const Json& lines, const std::string& orderId, const std::function<std::string()>& newId);

}  // namespace kestrio::delivery
