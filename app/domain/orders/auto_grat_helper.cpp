/*
 * Decides whether the automatic gratuity in a fees object applies to a guest count and writes the
 * resulting service fee into an order's `grat` block. The check and the in-place update read the
 * rate and the threshold through the same two readers, and the fee and tip entries come from two
 * small builders. New entries start with an amount of "0.00"; nothing here computes an amount from
 * the rate.
 */
#include "app/domain/orders/auto_grat_helper.h"

#include <cmath>

#include "app/domain/orders/pricing_values.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using pricing::field;

// The fees page stores both as numbers; numeric texts are read the same way.
double rateOf(const Json& fees) { return safeFloat(field(fees, "auto_grat")); }
std::int64_t leastGuestsOf(const Json& fees) { return safeInt(field(fees, "auto_grat_guest_num")); }

Json serviceFeeEntry(const std::string& value) {
  return Json{{"name", "Service Fee"}, {"value", value}, {"amount", "0.00"}, {"kind", "%"}};
}

Json tipEntry() { return Json{{"name", "Tip"}, {"value", "0.000"}, {"amount", "0.00"}, {"kind", "$"}}; }

}  // namespace

std::optional<double> checkAutoGrat(const Json& fees, std::int64_t guestCount) {
  const double rate = rateOf(fees);
  const std::int64_t least = leastGuestsOf(fees);
  if (rate > 0 && least > 0 && guestCount >= least) return rate;
  return std::nullopt;
}

// The rate keeps every decimal it was entered with: cut to two, 17.5 % would charge 17 %.
Json buildGratWithAutoGrat(double rate) {
  return Json{{"total", "0.00"}, {"data", {{"service_fee", serviceFeeEntry(enteredRateText(rate))}, {"tip", tipEntry()}}}};
}

bool applyAutoGratToOrder(const Json& fees, std::int64_t guestCount, Json& order) {
  const double rate = rateOf(fees);
  const std::int64_t least = leastGuestsOf(fees);
  // Without a positive rate and a threshold of at least 1 the order stays untouched; the negated
  // comparison also stops a NaN rate.
  if (!(rate > 0) || least < 1) return false;
  const Json& block = field(order, "grat");
  const Json& data = field(block, "data");
  const Json& oldEntry = field(data, "service_fee");
  const Json& currentValue = field(oldEntry, "value");
  const double current = currentValue.is_null() ? 0.0 : safeFloat(Json(pricing::textOf(currentValue).value_or("")));
  const bool applies = guestCount >= least;
  Json entry = oldEntry.is_object() ? oldEntry : Json::object();
  if (applies) {
    entry = serviceFeeEntry(enteredRateText(rate));
  } else if (std::fabs(current - rate) < 0.001) {
    // With a rate of 0.18, a stored 0.18 is taken as the automatic one and reset, while 0.20
    // differs by 0.02 and stays.
    entry = serviceFeeEntry("0.00");
  }
  Json tip = field(data, "tip");
  if (tip.is_null()) tip = tipEntry();
  const Json& oldTotal = field(block, "total");
  Json grat = Json::object();
  grat["total"] = oldTotal.is_null() ? Json("0.00") : oldTotal;
  // `data` is rebuilt from these two entries, so other keys under it are dropped.
  grat["data"] = Json{{"service_fee", std::move(entry)}, {"tip", std::move(tip)}};
  if (!order.is_object()) order = Json::object();
  order["grat"] = std::move(grat);
  return applies;
}

}  // namespace kestrio
