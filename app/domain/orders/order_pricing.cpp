#include "app/domain/orders/order_pricing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/domain/orders/cd_utils.h"
#include "app/domain/orders/order_facts.h"
#include "app/domain/orders/order_payment_utils.h"
#include "app/domain/orders/pricing_summary.h"
#include "app/domain/orders/pricing_values.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using pricing::ensureMap;
using pricing::field;
using pricing::isTrue;
using pricing::LineSummary;
using pricing::recordNumber;
using pricing::setMoney;
using pricing::setText;
using pricing::textOf;
using pricing::Totals;
using pricing::upperText;

const Json& emptyMap() {
  static const Json empty = Json::object();
  return empty;
}

bool isVoidStatus(const std::string& status) { return status == "VOID" || status == "TO_VOID"; }

// A line count: a whole-number reading is needed for the item count, so a count that
// is not finite (the texts NaN or Infinity) reads as the default 1.
double lineCount(const Json& map) {
  const double n = recordNumber(map, "count", 1.0);
  return std::isfinite(n) ? n : 1.0;
}

// Rates of the order, falling back to the fees settings when the order has none.
double orderRate(const Json& order, const char* orderKey, const Json& fees, const char* feesKey) {
  const Json& v = field(order, orderKey);
  return safeFloat(v.is_null() ? field(fees, feesKey) : v);
}

// The fees page stores the tax-style switches as `tax_style_1`/`tax_style_2`; older
// snapshots carry `tax_style1`/`tax_style2`.
bool taxStyle(const Json& fees, const char* key, const char* oldKey) {
  const Json& v = field(fees, key);
  return safeBool(v.is_null() ? field(fees, oldKey) : v);
}

void addTaxBase(LineSummary& s, const std::string& key, double amount) {
  for (auto& [k, sum] : s.taxBases) {
    if (k == key) {
      sum += amount;
      return;
    }
  }
  s.taxBases.emplace_back(key, amount);
}

struct Settings {
  bool allowNegPrice = false;
  bool modIndividual = false;
};

void priceLine(Json& line, const Settings& st, bool khDoordash, LineSummary& s) {
  const SubsPrice m = _calcSubsPrice(line);
  const Json& subs = field(line, "subs");
  if (subs.is_array()) s.modCount += static_cast<std::int64_t>(subs.size());

  const double u = recordNumber(line, "unit_price");
  const double e = recordNumber(line, "extra_dollar");
  const double n = lineCount(line);
  const double base = n * (u + e);
  setMoney(line, "item_sub_total", base);

  double f;
  if (khDoordash) {
    f = base;
  } else if (st.modIndividual) {
    f = base + std::max(0.0, m.total);
  } else {
    f = n * std::max(0.0, std::max(u + e + m.total, recordNumber(line, "combo_min")));
  }

  if (isVoidStatus(upperText(field(line, "status")))) {
    setMoney(line, "sub_total", f);
    s.itemVoided = true;
    s.voidAmount += f;
    return;
  }
  const Json& kind = field(line, "kind");
  if (kind.is_string() && kind.get_ref<const std::string&>() == "SEPARATOR") return;

  const double floor = st.allowNegPrice ? -std::numeric_limits<double>::infinity() : 0.0;
  auto clamp = [floor](double x) { return std::max(x, floor); };
  // Each discount step counts what it actually took off: a clamp at zero absorbs the
  // rest, and a discount that took nothing must not show on the receipt.
  double taken = 0;
  auto takeOff = [&](double amount) {
    const double before = f;
    f = clamp(f - amount);
    taken += before - f;
  };
  if (line.contains("disc")) takeOff(recordNumber(line, "disc"));
  if (f > 0 && line.contains("disc_rate")) takeOff(recordNumber(line, "disc_rate") * f);
  const double perc = recordNumber(line, "perc_disc");
  if (f > 0 && line.contains("perc_disc") && perc > 0) takeOff(perc / 100 * f);
  if (m.item_disc > 0) takeOff(m.item_disc);

  setMoney(line, "disc_total", taken);
  line["disc_total_v"] = taken;
  if (taken > 0) s.itemDiscounted = true;
  if (m.item_void) s.itemVoided = true;
  s.voidAmount += n * m.item_void_amt;
  setMoney(line, "sub_total", f);

  const Json& tax = field(line, "tax");
  addTaxBase(s, tax.is_null() ? std::string("0.00") : textOf(tax).value_or("0.00"), f);

  s.itemCount += static_cast<std::int64_t>(std::trunc(n));
  s.modDiscTotal += m.item_disc;
  s.lineDiscTotal += taken;
  s.subtotal += f;
  if (isTrue(line, "no_disc")) s.noDiscSubtotal += f;
  if (isTrue(line, "liquor")) s.liquorSubtotal += f;
}

void holdScan(const Json& details, LineSummary& s) {
  if (!details.is_array()) return;
  for (const Json& line : details) {
    const std::string status = upperText(field(line, "status"));
    if (status == "HOLD") {
      ++s.holdCount;
      s.isHold = true;
      const std::string till = textOf(field(line, "hold_till")).value_or("");
      if (!till.empty() && (!s.earliestHoldTill || till < *s.earliestHoldTill)) s.earliestHoldTill = till;
    } else if (status == "PLACED") {
      s.hasPlaced = true;
    }
  }
}

void dineInServiceFeeFloor(Json& order, double dineinGrat, const std::string& kind) {
  Json& grat = ensureMap(order, "grat");
  Json& data = ensureMap(grat, "data");
  Json& entry = ensureMap(data, "service_fee");
  const double current = recordNumber(entry, "value");
  if (kind == "dinein") {
    if (current < dineinGrat) setMoney(entry, "value", dineinGrat);
  } else if (current == dineinGrat) {
    setText(entry, "value", "0.00");
  }
}

double blockTotal(const Json& order, const char* key) { return safeFloat(field(field(order, key), "total")); }

// Sets one field of a tax entry, creating the entry when it is missing.
void setTaxEntry(Json& entries, const char* key, const char* member, double amount) {
  setMoney(ensureMap(entries, key), member, amount);
}

}  // namespace

SubsPrice _calcSubsPrice(Json& line) {
  SubsPrice r;
  if (!line.is_object()) return r;
  auto it = line.find("subs");
  if (it == line.end() || !it->is_array()) return r;
  for (Json& raw : *it) {
    Json scratch = Json::object();
    Json& sub = raw.is_object() ? raw : scratch;
    double price = 0;
    const Json& prices = field(sub, "prices");
    if (prices.is_object() && field(prices, "unit_price").is_object()) {
      price = recordNumber(field(prices, "unit_price"), "price");
    }
    if (price == 0) price = recordNumber(sub, "unit_price");
    if (price == 0) price = recordNumber(sub, "amount");
    const double value = (price + recordNumber(sub, "extra_dollar")) * lineCount(sub);
    setMoney(sub, "sub_total", value);
    if (isVoidStatus(upperText(field(sub, "status")))) {
      r.item_void = true;
      r.item_void_amt += value;
      continue;
    }
    const Json& type = field(sub, "type");
    const std::string t = type.is_null() ? std::string("DEBIT") : upperText(type);
    if (t == "CREDIT")
      r.item_disc += value;
    else
      r.total += value;
  }
  return r;
}

void _calcFee(Json& block, double base, bool noLessThanBase) {
  if (!block.is_object()) return;
  Json& entries = ensureMap(block, "data");
  double total = 0;
  // The order discount's entries share the base: each takes at most what the ones
  // before it left, so together they never push the ticket below zero.
  double left = base;
  for (auto& [key, entry] : entries.items()) {
    (void)key;
    if (!entry.is_object()) continue;
    const Json& kindValue = field(entry, "kind");
    const std::string kind = kindValue.is_null() ? std::string("$") : textOf(kindValue).value_or("$");
    const double value = safeFloat(field(entry, "value"));
    double amount = kind == "%" ? base * value : value;
    if (noLessThanBase) {
      if (amount > left) amount = left;
      left -= amount;
    }
    setMoney(entry, "amount", amount);
    total += amount;
  }
  setMoney(block, "total", total);
  block["total_v"] = total;
}

void _calcPricesInternal(Json& ticket, std::string_view buildNo) {
  if (!ticket.is_object()) throw std::invalid_argument("calcPrices: the ticket is not a map");
  Json& data = ensureMap(ticket, "data");
  Json& order = ensureMap(data, "order");
  const Json& settings = field(data, "settings").is_object() ? field(data, "settings") : emptyMap();
  const Json& fees = field(settings, "fees").is_object() ? field(settings, "fees") : emptyMap();
  const Json& workflow = field(settings, "workflow").is_object() ? field(settings, "workflow") : emptyMap();
  const std::string kind = textOf(field(ticket, "kind")).value_or("");

  // Step 1: flags and rates.
  Settings st;
  st.allowNegPrice = safeBool(field(workflow, "allow_neg_price"));
  st.modIndividual =
      safeBool(field(workflow, "mod_individual_price")) || safeBool(field(order, "mod_individual_price"));
  const double taxRate = orderRate(order, "tax_rate", fees, "tax");
  const double liquorRate = orderRate(order, "liquor_tax_rate", fees, "liquor_tax");
  const double stateRate = orderRate(order, "state_tax_rate", fees, "state_tax");
  const bool taxIncluded = safeBool(field(fees, "tax_included"));
  const bool taxAfterDisc = safeBool(field(fees, "tax_after_disc"));
  const bool dineinTaxOnly = safeBool(field(fees, "dinein_tax_only"));
  const double dineinGrat = safeFloat(field(fees, "dinein_grat"));
  const bool cashTaxIncluded = safeBool(field(fees, "cash_tax_included"));
  const bool priceRoundup = safeBool(field(fees, "price_roundup"));
  const bool taxStyle1 = taxStyle(fees, "tax_style_1", "tax_style1");
  const bool taxStyle2 = taxStyle(fees, "tax_style_2", "tax_style2");
  const bool khDoordash = isTrue(ticket, "kh_doordash");

  // Payments are read once; the taxability below needs the cash flag of this run.
  static const Json noPayments = Json::array();
  const Json& payments = field(data, "pay").is_array() ? field(data, "pay") : noPayments;
  const PaySums pay = _calcPay(payments);
  const RefundSums refunds = _calcPayRefund(payments);

  // Step 2: line pass.
  LineSummary s;
  if (auto it = data.find("details"); it != data.end() && it->is_array()) {
    for (Json& raw : *it) {
      if (raw.is_object()) {
        priceLine(raw, st, khDoordash, s);
      } else {
        Json scratch = Json::object();
        priceLine(scratch, st, khDoordash, s);
      }
    }
  }
  // Step 3: hold scan.
  holdScan(field(data, "details"), s);

  // Step 4: dine-in service-fee floor.
  if (dineinGrat > 0) dineInServiceFeeFloor(order, dineinGrat, kind);

  // Step 5: taxability and line tax. A cash payment recorded in this very run counts,
  // so pricing a ticket twice gives what pricing it once gives.
  const bool taxed =
      !((dineinTaxOnly && kind != "dinein") || isTrue(order, "tax_free") || (pay.cash_pay && cashTaxIncluded));
  double lineTax = 0;
  if (taxed) {
    for (const auto& [key, base] : s.taxBases) lineTax += base * parseDouble(key).value_or(0.0);
    if (priceRoundup) lineTax = roundUpMoney(lineTax);
  }

  // Step 6: charge blocks.
  if (auto it = order.find("fee"); it != order.end()) _calcFee(*it, s.subtotal);
  if (auto it = order.find("grat"); it != order.end()) _calcFee(*it, s.subtotal);
  if (auto it = order.find("disc"); it != order.end()) _calcFee(*it, s.subtotal - s.noDiscSubtotal, true);
  Totals t;
  t.feeTotal = blockTotal(order, "fee");
  t.gratTotal = blockTotal(order, "grat");
  t.discTotal = blockTotal(order, "disc");
  const bool orderDiscounted = t.discTotal > 0;

  // Step 7: tax.
  if (!taxIncluded && taxAfterDisc) lineTax = std::max(0.0, lineTax - t.discTotal * taxRate);
  Json& taxBlock = ensureMap(order, "tax");
  Json& entries = ensureMap(taxBlock, "data");
  const double online = safeFloat(field(field(entries, "online"), "value"));
  double tax = 0;
  if (taxIncluded || !taxed) {
    for (auto& [key, entry] : entries.items()) {
      (void)key;
      if (!entry.is_object()) continue;
      setText(entry, "value", "0.00");
      setText(entry, "amount", "0.00");
    }
  } else {
    double liquor = 0, nonLiquor = 0;
    if (liquorRate > 0) {
      liquor = liquorRate * s.liquorSubtotal;
      nonLiquor = std::max(0.0, lineTax - liquor);
    }
    if (taxStyle1) {
      setTaxEntry(entries, "liquor", "value", liquor);
      setTaxEntry(entries, "tax2", "value", taxRate * s.subtotal);
      tax = liquor + taxRate * s.subtotal;
    } else if (taxStyle2) {
      const double state = (s.subtotal + liquor + nonLiquor) * stateRate;
      setTaxEntry(entries, "liquor", "value", liquor);
      setTaxEntry(entries, "non_liquor", "value", nonLiquor);
      setTaxEntry(entries, "grand", "value", state);
      tax = liquor + nonLiquor + state;
    } else {
      setTaxEntry(entries, "tax2", "value", lineTax);
      tax = lineTax;
    }
  }
  if (online > 0) {
    setTaxEntry(entries, "online", "value", online);
    setTaxEntry(entries, "online", "amount", online);
    tax += online;
  }
  t.taxTotal = roundMoney(tax);
  setMoney(taxBlock, "total", t.taxTotal);
  taxBlock["total_v"] = t.taxTotal;

  // Step 8: grand total; the subtotal enters unrounded.
  t.grandTotal = roundMoney(s.subtotal + t.taxTotal + t.feeTotal + t.gratTotal - t.discTotal);

  // Step 9: cash-discount amounts (never part of the grand total).
  const bool enableCd = isTrue(order, "enable_cd");
  const bool isCd2 = isTrue(order, "is_cd2");
  const bool platformOrder = kind == "online_delivery";
  const CdCalculationResult cd =
      calculateCdAmounts(safeBool(field(fees, "cd_roundup")), enableCd, platformOrder, isCd2, t.grandTotal,
                         safeFloat(field(order, "cd_rate_v")), safeFloat(field(fees, "cd_effective")));

  // Step 10: remaining balance.
  double r = t.grandTotal - pay.total;
  if (enableCd) {
    if (isCd2) r -= pay.cd_collected;
    r += pay.credit_cd;
  }
  t.remaining = roundMoney(r + refunds.total);

  // Step 11: summary fields.
  setText(order, "cd_dollar", platformOrder ? std::string("0.00") : moneyText(cd.amount));
  setMoney(order, "liquor", s.liquorSubtotal);
  setMoney(order, "sub_total", s.subtotal);
  const std::string grand = moneyText(t.grandTotal);
  setText(order, "grand_total", grand);
  setText(order, "grand_total_no_cd", grand);
  setText(order, "balance", grand);
  setMoney(order, "pay_by_cash", cd.cashPrice);
  setMoney(order, "pay_by_credit", cd.cardPrice);
  setMoney(order, "remaining", t.remaining);
  order["item_count"] = s.itemCount;
  order["item_discounted"] = s.itemDiscounted;
  order["item_voided"] = s.itemVoided;
  order["order_discounted"] = orderDiscounted;
  order["refunded"] = pay.refunded || refunds.refunded;
  order["unpaid"] = t.remaining > 0;
  order["cash_pay"] = pay.cash_pay;
  order["credit_pay"] = pay.credit_pay;
  order["giftcard_pay"] = pay.giftcard_pay;
  order["house_pay"] = pay.house_pay;
  order["online_pay"] = pay.online_pay;
  setMoney(order, "item_disc_amt", s.modDiscTotal);
  setMoney(order, "item_void_amt", s.voidAmount);
  setMoney(order, "food_disc", s.lineDiscTotal);
  order["is_cash_pay"] = pay.cash_pay;

  // Step 12: facts, from scratch.
  ticket["facts"] = buildOrderFacts(ticket, s, t, pay, cardLast4List(payments), buildNo);
}

void calcPrices(Json& ticket, bool isRoot, std::string_view buildNo) {
  _calcPricesInternal(ticket, buildNo);
  if (isRoot) {
    const Json& splits = field(ticket, "splits");
    if (splits.is_array() && !splits.empty()) _sumSplitFactsToRoot(ticket, splits);
  } else {
    const Json& last4 = field(field(ticket, "facts"), "last4");
    if (!last4.is_null()) ticket["last4"] = last4;
  }
  if (!buildNo.empty()) ticket["build_no"] = std::string(buildNo);
}

}  // namespace kestrio
