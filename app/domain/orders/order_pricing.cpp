#include "app/domain/orders/order_pricing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

const Json& pricingOrNone(const Json* v) {
  static const Json none;
  return v ? *v : none;
}

double pricingNumber(const Json* v, double defaultValue = 0.0) { return safeFloat(pricingOrNone(v), defaultValue); }
bool pricingTrue(const Json* v) { return v && v->is_boolean() && v->get<bool>(); }
// A line count: a whole-number reading is needed for the item count, so a count that
// is not finite (the texts NaN or Infinity) reads as the default 1.
double pricingCount(const Json* v) {
  const double n = pricingNumber(v, 1.0);
  return std::isfinite(n) ? n : 1.0;
}

// Writes one result member. The members were found by one walk over the map; once a
// member has been appended the others may have moved, and are looked up again.
class PricingWriter {
 public:
  explicit PricingWriter(Json& map) : map_(map) {}
  void text(Json* slot, const char* key, std::string_view value) {
    if (slot && !grown_) {
      if (slot->is_string())
        slot->get_ref<std::string&>().assign(value);
      else
        *slot = std::string(value);
      return;
    }
    grown_ = grown_ || !slot;
    setText(map_, key, value);
  }
  void money(Json* slot, const char* key, double amount) { text(slot, key, moneyText(amount)); }
  void number(Json* slot, const char* key, double value) {
    if (slot && !grown_) {
      *slot = value;
      return;
    }
    grown_ = grown_ || !slot;
    map_[key] = value;
  }

 private:
  Json& map_;
  bool grown_ = false;
};

// A member name against a literal; with the length known the comparison is inlined.
template <size_t N>
bool pricingNamed(std::string_view k, const char (&literal)[N]) {
  return k.size() == N - 1 && std::memcmp(k.data(), literal, N - 1) == 0;
}

// The members of a line that pricing reads or writes, found in one walk over the line
// (the first of each name, as a lookup finds it). A long ticket does not fit the cache:
// each line is visited once, and each of its members read once.
struct PricingLineMembers {
  Json* subs = nullptr;
  Json* unitPrice = nullptr;
  Json* extraDollar = nullptr;
  Json* count = nullptr;
  Json* comboMin = nullptr;
  Json* status = nullptr;
  Json* kind = nullptr;
  Json* disc = nullptr;
  Json* discRate = nullptr;
  Json* percDisc = nullptr;
  Json* tax = nullptr;
  Json* noDisc = nullptr;
  Json* liquor = nullptr;
  Json* holdTill = nullptr;
  Json* itemSubTotal = nullptr;
  Json* subTotal = nullptr;
  Json* discTotal = nullptr;
  Json* discTotalV = nullptr;
};

PricingLineMembers pricingLineMembers(Json& line) {
  PricingLineMembers m;
  for (auto& [name, value] : line.get_ref<Json::object_t&>()) {
    const std::string_view k = name;
    Json** slot = nullptr;
    switch (k.size()) {
      case 3:
        if (pricingNamed(k, "tax")) slot = &m.tax;
        break;
      case 4:
        if (pricingNamed(k, "subs"))
          slot = &m.subs;
        else if (pricingNamed(k, "kind"))
          slot = &m.kind;
        else if (pricingNamed(k, "disc"))
          slot = &m.disc;
        break;
      case 5:
        if (pricingNamed(k, "count")) slot = &m.count;
        break;
      case 6:
        if (pricingNamed(k, "status"))
          slot = &m.status;
        else if (pricingNamed(k, "liquor"))
          slot = &m.liquor;
        break;
      case 7:
        if (pricingNamed(k, "no_disc")) slot = &m.noDisc;
        break;
      case 9:
        if (pricingNamed(k, "combo_min"))
          slot = &m.comboMin;
        else if (pricingNamed(k, "disc_rate"))
          slot = &m.discRate;
        else if (pricingNamed(k, "perc_disc"))
          slot = &m.percDisc;
        else if (pricingNamed(k, "hold_till"))
          slot = &m.holdTill;
        else if (pricingNamed(k, "sub_total"))
          slot = &m.subTotal;
        break;
      case 10:
        if (pricingNamed(k, "unit_price"))
          slot = &m.unitPrice;
        else if (pricingNamed(k, "disc_total"))
          slot = &m.discTotal;
        break;
      case 12:
        if (pricingNamed(k, "extra_dollar"))
          slot = &m.extraDollar;
        else if (pricingNamed(k, "disc_total_v"))
          slot = &m.discTotalV;
        break;
      case 14:
        if (pricingNamed(k, "item_sub_total")) slot = &m.itemSubTotal;
        break;
      default:
        break;
    }
    if (slot && !*slot) *slot = &value;
  }
  return m;
}

// A modifier's price, and its sub_total written in place.
void pricingSub(Json& sub, SubsPrice& r) {
  Json* prices = nullptr;
  Json* unitPrice = nullptr;
  Json* amount = nullptr;
  Json* extraDollar = nullptr;
  Json* count = nullptr;
  Json* status = nullptr;
  Json* type = nullptr;
  Json* subTotal = nullptr;
  for (auto& [name, value] : sub.get_ref<Json::object_t&>()) {
    const std::string_view k = name;
    Json** slot = nullptr;
    if (pricingNamed(k, "prices"))
      slot = &prices;
    else if (pricingNamed(k, "unit_price"))
      slot = &unitPrice;
    else if (pricingNamed(k, "amount"))
      slot = &amount;
    else if (pricingNamed(k, "extra_dollar"))
      slot = &extraDollar;
    else if (pricingNamed(k, "count"))
      slot = &count;
    else if (pricingNamed(k, "status"))
      slot = &status;
    else if (pricingNamed(k, "type"))
      slot = &type;
    else if (pricingNamed(k, "sub_total"))
      slot = &subTotal;
    if (slot && !*slot) *slot = &value;
  }
  double price = 0;
  if (prices && prices->is_object() && field(*prices, "unit_price").is_object())
    price = recordNumber(field(*prices, "unit_price"), "price");
  if (price == 0) price = pricingNumber(unitPrice);
  if (price == 0) price = pricingNumber(amount);
  const double value = (price + pricingNumber(extraDollar)) * pricingCount(count);
  const bool isVoid = isVoidStatus(upperText(pricingOrNone(status)));
  const std::string t = !type || type->is_null() ? std::string("DEBIT") : upperText(*type);
  PricingWriter(sub).money(subTotal, "sub_total", value);
  if (isVoid) {
    r.item_void = true;
    r.item_void_amt += value;
    return;
  }
  if (t == "CREDIT")
    r.item_disc += value;
  else
    r.total += value;
}

SubsPrice pricingSubs(Json& subs) {
  SubsPrice r;
  for (Json& raw : subs) {
    if (raw.is_object()) {
      pricingSub(raw, r);
    } else {
      Json scratch = Json::object();
      pricingSub(scratch, r);
    }
  }
  return r;
}

// What a line comes to before its discounts: count × (unit + extras + modifiers), the
// modifiers once for the line when they are priced individually, never below the combo
// minimum.
double chargedBeforeDiscounts(double n, double u, double e, double mods, double comboMin, bool modIndividual) {
  if (modIndividual) return n * (u + e) + std::max(0.0, mods);
  return n * std::max(0.0, std::max(u + e + mods, comboMin));
}

// Prices one line and adds it to the summary, the hold scan included.
void priceLine(Json& line, const Settings& st, bool khDoordash, LineSummary& s) {
  // Read everything first: the writes below may append members and move the others.
  // The modifiers are priced in place; that moves none of the line's members.
  const PricingLineMembers f = pricingLineMembers(line);
  const SubsPrice m = f.subs && f.subs->is_array() ? pricingSubs(*f.subs) : SubsPrice();
  const std::string status = upperText(pricingOrNone(f.status));
  if (status == "HOLD") {
    ++s.holdCount;
    s.isHold = true;
    const std::string till = textOf(pricingOrNone(f.holdTill)).value_or("");
    if (!till.empty() && (!s.earliestHoldTill || till < *s.earliestHoldTill)) s.earliestHoldTill = till;
  } else if (status == "PLACED") {
    s.hasPlaced = true;
  }
  if (f.subs && f.subs->is_array()) s.modCount += static_cast<std::int64_t>(f.subs->size());

  const double u = pricingNumber(f.unitPrice);
  const double e = pricingNumber(f.extraDollar);
  const double n = pricingCount(f.count);
  const double comboMin = pricingNumber(f.comboMin);
  const double base = n * (u + e);
  const bool isVoid = isVoidStatus(status);
  const bool separator =
      f.kind && f.kind->is_string() && f.kind->get_ref<const std::string&>() == "SEPARATOR";
  const double disc = pricingNumber(f.disc);
  const double discRate = pricingNumber(f.discRate);
  const double perc = pricingNumber(f.percDisc);
  const std::string taxKey = !f.tax || f.tax->is_null() ? std::string("0.00") : textOf(*f.tax).value_or("0.00");
  const bool noDisc = pricingTrue(f.noDisc);
  const bool liquor = pricingTrue(f.liquor);

  PricingWriter w(line);
  w.money(f.itemSubTotal, "item_sub_total", base);

  double total = khDoordash ? base : chargedBeforeDiscounts(n, u, e, m.total, comboMin, st.modIndividual);

  if (isVoid) {
    w.money(f.subTotal, "sub_total", total);
    s.itemVoided = true;
    s.voidAmount += total;
    return;
  }
  if (separator) return;

  const double floor = st.allowNegPrice ? -std::numeric_limits<double>::infinity() : 0.0;
  auto clamp = [floor](double x) { return std::max(x, floor); };
  // Each discount step counts what it actually took off: a clamp at zero absorbs the
  // rest, and a discount that took nothing must not show on the receipt.
  double taken = 0;
  auto takeOff = [&](double amount) {
    const double before = total;
    total = clamp(total - amount);
    taken += before - total;
  };
  if (f.disc) takeOff(disc);
  if (total > 0 && f.discRate) takeOff(discRate * total);
  if (total > 0 && f.percDisc && perc > 0) takeOff(perc / 100 * total);
  if (m.item_disc > 0) takeOff(m.item_disc);

  w.money(f.discTotal, "disc_total", taken);
  w.number(f.discTotalV, "disc_total_v", taken);
  if (taken > 0) s.itemDiscounted = true;
  if (m.item_void) s.itemVoided = true;
  s.voidAmount += n * m.item_void_amt;
  w.money(f.subTotal, "sub_total", total);

  addTaxBase(s, taxKey, total);

  s.itemCount += static_cast<std::int64_t>(std::trunc(n));
  s.modDiscTotal += m.item_disc;
  s.lineDiscTotal += taken;
  s.subtotal += total;
  if (noDisc) s.noDiscSubtotal += total;
  if (liquor) s.liquorSubtotal += total;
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

void sumSplitCharges(Json& merged, const Json& splits, int first, int last) {
  Json& order = ensureMap(ensureMap(merged, "data"), "order");
  for (const char* block : {"fee", "grat", "disc"}) {
    auto b = order.find(block);
    if (b == order.end() || !b->is_object() || !b->contains("data") || !(*b)["data"].is_object()) continue;
    for (auto& [key, entry] : (*b)["data"].items()) {
      if (!entry.is_object() || textOf(entry.value("kind", Json("$"))).value_or("") == "%") continue;
      double sum = 0;
      for (int t = first; t <= last; ++t) {
        const Json& other = field(field(field(field(field(splits[t], "data"), "order"), block), "data"), key.c_str());
        if (other.is_object()) sum += safeFloat(field(other, "value"));
      }
      entry["value"] = sum;
      entry.erase("amount");
    }
  }
}

double lineChargeBeforeDiscounts(const Json& line, bool modsIndividual) {
  if (!line.is_object()) return 0;
  Json copy = line;  // pricing the modifiers writes their sub_total
  const PricingLineMembers f = pricingLineMembers(copy);
  const SubsPrice m = f.subs && f.subs->is_array() ? pricingSubs(*f.subs) : SubsPrice();
  return chargedBeforeDiscounts(pricingCount(f.count), pricingNumber(f.unitPrice), pricingNumber(f.extraDollar),
                                m.total, pricingNumber(f.comboMin), modsIndividual);
}

SubsPrice _calcSubsPrice(Json& line) {
  SubsPrice r;
  if (!line.is_object()) return r;
  auto it = line.find("subs");
  if (it == line.end() || !it->is_array()) return r;
  return pricingSubs(*it);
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

  // Steps 2 and 3: line pass and hold scan, in one visit of each line.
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

  // Step 6: charge blocks. A voided ticket owes nothing: its tip and fee rows go with
  // its lines, whatever fixed amounts they held.
  const bool voided = isTrue(ticket, "voided") || isTrue(order, "voided");
  if (auto it = order.find("fee"); it != order.end()) _calcFee(*it, voided ? 0.0 : s.subtotal, voided);
  if (auto it = order.find("grat"); it != order.end()) _calcFee(*it, voided ? 0.0 : s.subtotal, voided);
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
  if (online > 0 && !voided) {
    setTaxEntry(entries, "online", "value", online);
    setTaxEntry(entries, "online", "amount", online);
    tax += online;
  } else if (online > 0) {
    setTaxEntry(entries, "online", "amount", 0.0);
  }
  t.taxTotal = roundMoney(tax);
  setMoney(taxBlock, "total", t.taxTotal);
  taxBlock["total_v"] = t.taxTotal;

  // Step 8: grand total; the subtotal enters unrounded. A ticket of an even split then
  // takes the whole cents that rounding it apart from the others gained or lost, so the
  // tickets come to the check.
  t.grandTotal = roundMoney(s.subtotal + t.taxTotal + t.feeTotal + t.gratTotal - t.discTotal);
  if (const double splitRound = safeFloat(field(order, "split_round")); splitRound != 0 && !voided)
    t.grandTotal = roundMoney(t.grandTotal + roundMoney(splitRound));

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
