/*
 * Builds the system's order map by filling an order template from a Zelmora order.
 * transformZelmoraOrder first insists on the cart parts it cannot do without, then settles once
 * whether the order is paid; that flag decides the type, the balance, where tax comes from and
 * whether a payment is added. Small block builders produce discount, tax, tip, fee and customer,
 * and each cart item becomes a line with its add-ons, note and printers nested in it. Optional
 * values are read through member(), which yields null for an absent one, so every builder chooses
 * its own default.
 */
#include "app/domain/delivery/zelmora_transformer.h"

#include <QUuid>
#include <cctype>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
// File-local, in a namespace of its own so that the unity batch keeps them apart.
namespace zelmora_transformer_parts {

// Random, so the lines that take their id from here get a different one each time the same order
// is transformed.
std::string newUuid() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// One shared constant, so that member() can return a reference even when there is nothing to refer
// to. It lives until the program ends.
const Json& nullValue() {
  static const Json n;
  return n;
}

// The member, or null when the map lacks it or is no map.
const Json& member(const Json& map, const char* key) {
  // Makes lookups chain: with no Discount in the cart data, the lookup gives null, and looking up
  // discount_price in that null gives null again.
  if (!map.is_object()) return nullValue();
  auto it = map.find(key);
  // Both branches are const lvalues, so the result refers to the stored value and not to a
  // temporary copy. It is valid as long as `map` is, so do not pass a temporary map.
  return it == map.end() ? nullValue() : *it;
}

// A member holding null counts as present here, whereas member() gives null for both cases. Use
// this where a default belongs to a missing key alone.
bool hasKey(const Json& map, const char* key) { return map.is_object() && map.contains(key); }

// A required part: present and a map.
const Json& requiredMap(const Json& map, const char* key) {
  // The key goes into the message, which tells a missing Cart from a missing Tax. A member of
  // another kind, such as a list, is refused like a missing one.
  const Json& v = member(map, key);
  if (!v.is_object()) throw std::invalid_argument(std::string("Zelmora order without ") + key);
  return v;
}

// Only a JSON number counts; anything else (a text included) is absent.
double numberOr(const Json& v, double fallback) { return v.is_number() ? v.get<double>() : fallback; }

// Plain rendering: texts as they are, a missing value "null", numbers in their
// shortest form (a JSON real keeps ".0").
std::string textForm(const Json& v) {
  // dump() would put a text in quotes, so texts are returned directly. The number 42 gives "42"
  // and 25.5 gives "25.5".
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // A text of blanks has no first character to keep; without this exit substr would throw on npos.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string lowered(std::string s) {
  // tolower is undefined for negative values, and a plain char above 127 may be negative, hence
  // the cast.
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Goes through double, so whole amounts get a decimal: a tip of 2 becomes "2.0". moneyText, used
// for discounts and fees, gives "2.00" instead.
std::string shortest(double x) { return Json(x).dump(); }

// A value that must be text when present; empty when missing or null.
std::string textField(const Json& map, const char* key) {
  const Json& v = member(map, key);
  if (v.is_null()) return {};
  if (!v.is_string()) throw std::invalid_argument(std::string("Zelmora order: ") + key + " is no text");
  return v.get<std::string>();
}

// Unlike textField, renders other kinds instead of throwing: the item id 7 becomes "7".
std::string textOrEmpty(const Json& v) { return v.is_null() ? std::string() : textForm(v); }

Json entryOf(const std::string& value) { return Json{{"value", value}, {"amount", value}}; }

// The shape shared by the discount, tax, tip and fee blocks: the total as text, the same as a
// number, and its parts by source. `data` is an explicit empty map because a default Json would be
// null.
Json zeroBlock() { return Json{{"total", "0.00"}, {"total_v", 0.0}, {"data", Json::object()}}; }

// Takes the cart data, not its Cart: Discount lies beside Cart. The price alone decides whether
// there is a discount, so a percentage without a price yields the zero block. A price of 5 with 10
// percent gives the amount "5.00" and the value "0.10", a fraction.
Json discountBlock(const Json& cart) {
  const Json& disc = member(cart, "Discount");
  const double price = numberOr(member(disc, "discount_price"), 0);
  const double percent = numberOr(member(disc, "discount_percentage"), 0);
  if (!(price > 0)) return zeroBlock();
  return Json{{"total", moneyText(price)},
              {"total_v", price},
              {"data",
               {{"percentage_disc", {{"value", moneyText(percent / 100)}, {"amount", moneyText(price)}}}}}};
}

Json taxBlock(const Json& tax, bool paid) {
  const double amount = numberOr(member(tax, "totalTaxAmount"), 0);
  // An unpaid order gets its tax from the store's rate on each line.
  if (!paid || !(amount > 0)) return zeroBlock();
  // Keeps the digits as they came: 2.1 stays "2.1" and is not padded to "2.10".
  const std::string text = shortest(amount);
  return Json{{"total", text}, {"total_v", amount}, {"data", {{"online", entryOf(text)}}}};
}

Json gratBlock(const Json& cart) {
  const double tip = numberOr(member(cart, "tipValue"), 0);
  if (!(tip > 0)) return zeroBlock();
  const std::string text = shortest(tip);
  return Json{{"total", text}, {"total_v", tip}, {"data", {{"tip", entryOf(text)}}}};
}

// Fees and their calculations are linked by name. The first calculation with the fee's name
// decides, and its CD must be the JSON value true; a text "true" does not count.
bool isCashDiscountFee(const Json& fee, const Json& calculations) {
  if (!calculations.is_array()) return false;
  const Json& name = member(fee, "name");
  for (const Json& c : calculations) {
    if (member(c, "name") == name) return member(c, "CD") == true;
  }
  return false;
}

// The cash discount travels as a fee of its own; it is no fee of the order.
Json feeBlock(const Json& tax) {
  double fee = numberOr(member(tax, "totalFee"), 0);
  const double delivery = numberOr(member(tax, "totalDeliveryCharge"), 0);
  const double pickup = numberOr(member(tax, "totalPickupCharge"), 0);
  double total = 0;
  if (fee > 0) {
    // Only the first cash discount fee is taken off. With a totalFee of 3, a service fee of 0.5
    // and a cash discount of 1, the order's fee is 3 - 1 = 2.00.
    double cd = 0;
    const Json& fees = member(tax, "fee");
    if (fees.is_array()) {
      for (const Json& f : fees) {
        if (!isCashDiscountFee(f, member(tax, "fee_calculation"))) continue;
        cd = numberOr(member(f, "value"), 0);
        break;
      }
    }
    fee -= cd;
    // A cash discount above the fee must not push the total below zero and eat into the delivery
    // or pickup charge added next.
    total = fee > 0 ? fee : 0;
  }
  Json data = Json::object();
  // Left out when nothing remains: a fee of 1 that is all cash discount, plus a delivery charge of
  // 4, gives a delivery entry alone and a total of "4.00".
  if (fee > 0) data["fee"] = entryOf(moneyText(fee));
  if (delivery > 0) {
    data["delivery"] = entryOf(moneyText(delivery));
    total += delivery;
  }
  if (pickup > 0) {
    data["pickup"] = entryOf(moneyText(pickup));
    total += pickup;
  }
  return Json{{"total", moneyText(total)}, {"total_v", total}, {"data", std::move(data)}};
}

Json customerBlock(const Json& order, const Json& cartDetail) {
  Json c = Json::object();
  // The full name goes in unsplit. A missing one becomes an empty text, while a number makes the
  // whole transform throw.
  c["first_name"] = textField(order, "name");
  c["phone"] = textField(order, "mobile_no");
  // The guards here and below leave the member out when its source is absent, so no email is
  // distinguishable from an empty one.
  if (hasKey(order, "user_data")) c["email"] = textField(member(order, "user_data"), "email");
  if (hasKey(cartDetail, "delivery_address")) {
    const Json& addr = member(cartDetail, "delivery_address");
    c["city"] = textField(addr, "city");
    // Trimmed because of the joining blank: without an add2, "1 King's Rd" would otherwise end in
    // a space.
    c["addr1"] = trimmed(textField(addr, "add1") + " " + textField(addr, "add2"));
    c["state"] = textField(addr, "state");
    c["zip"] = textField(addr, "zip_code");
  }
  if (hasKey(cartDetail, "instructions")) c["cust_msg"] = textField(cartDetail, "instructions");
  if (hasKey(cartDetail, "table_number")) c["table"] = textField(cartDetail, "table_number");
  return c;
}

// Always returns a list, empty when the item has no routing. A single printer id is wrapped, and
// null or empty entries are dropped, so ["bar", null, "", "grill"] gives bar and grill.
Json kitchenOf(const Json& routing, const Json& itemId) {
  Json printers = Json::array();
  if (!routing.is_object()) return printers;
  // Map keys are texts, so a numeric item id has to be rendered first: 7 is looked up as "7".
  const Json& target = member(routing, textOrEmpty(itemId).c_str());
  if (target.is_array()) {
    for (const Json& p : target) {
      if (!p.is_null() && !textForm(p).empty()) printers.push_back(textForm(p));
    }
  } else if (!target.is_null() && !textForm(target).empty()) {
    printers.push_back(textForm(target));
  }
  return printers;
}

// An integer in a text ("1", "-2"); none for anything else.
std::optional<long long> integerText(const std::string& t) {
  if (t.empty()) return std::nullopt;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  // Every character is checked because stoll stops at the first odd one: it would read "0.5" as 0
  // and so pick the first price of a list.
  for (size_t j = i; j < t.size(); ++j) {
    if (t[j] < '0' || t[j] > '9') return std::nullopt;
  }
  try {
    return std::stoll(t);
  } catch (const std::exception&) {
    // Digits alone do not guarantee a fit; a number beyond the range of long long makes stoll
    // throw and counts as no integer.
    return std::nullopt;
  }
}

// Common start of add-on and note lines. The fresh item_id lets two sub-lines of one item be told
// apart; order_id comes from the template.
Json subLine(const std::string& orderId, const std::string& name, const std::string& lan) {
  Json line = detailTemplate(orderId);
  line["item_id"] = newUuid();
  line["name"] = name;
  line["lan"] = lan;
  return line;
}

// Name and price come from one map and the count from another, since a single choice keeps its
// count under `selected`. A multiple choice has all of them in one map and passes it twice.
Json addonLine(const std::string& orderId, const Json& priceFrom, const Json& countFrom, long long quantity,
               bool individual) {
  if (!priceFrom.is_object() || !countFrom.is_object())
    throw std::invalid_argument("Zelmora order: an add-on is no map");
  const double price = numberOr(member(priceFrom, "AddonPrice"), 0);
  const Json& q = member(countFrom, "add_on_option_quantity");
  // No count means one; a fractional count is cut towards zero.
  const long long n = q.is_number() ? static_cast<long long>(std::trunc(q.get<double>())) : 1;
  const std::string name = textOrEmpty(member(priceFrom, "AddonName"));
  const Json& second = member(priceFrom, "secondlang_name");
  const std::string lan = second.is_null() ? name : textForm(second);
  Json line = subLine(orderId, name, lan);
  line["unit_price"] = shortest(price);
  line["sub_total"] = shortest(price * static_cast<double>(n));
  // With `individual`, 3 dishes with 2 eggs each count 6 eggs, otherwise 2. The sub_total above is
  // price times `n` in both cases.
  line["count"] = std::to_string(individual ? quantity * n : n);
  line["kind"] = "MOD";
  return line;
}

Json addonLines(const Json& item, const std::string& orderId, bool individual) {
  const Json& qty = member(item, "quantity");
  const long long quantity = qty.is_number() ? static_cast<long long>(std::trunc(qty.get<double>())) : 1;
  Json subs = Json::array();
  const Json& groups = member(item, "addonsgroup");
  if (groups.is_array()) {
    for (const Json& group : groups) {
      const Json& entries = member(group, "addonIndex");
      if (!entries.is_array()) continue;
      for (const Json& entry : entries) {
        const std::string type = textOrEmpty(member(entry, "type"));
        const Json& selected = member(entry, "selected");
        if (type == "single") {
          // Nothing chosen arrives as null and gives no line. Types other than "single" and
          // "multiple" give none either.
          if (selected.is_object()) subs.push_back(addonLine(orderId, entry, selected, quantity, individual));
        } else if (type == "multiple" && selected.is_array()) {
          for (const Json& chosen : selected) subs.push_back(addonLine(orderId, chosen, chosen, quantity, individual));
        }
      }
    }
  }
  const Json& note = member(item, "note");
  // A note needs both the flag and a text. It follows the add-ons, with zero prices so that it
  // adds nothing to the item.
  if (member(item, "instruction") == true && !note.is_null() && !textForm(note).empty()) {
    Json line = subLine(orderId, textForm(note), textForm(note));
    line["unit_price"] = "0.00";
    line["sub_total"] = "0.00";
    line["count"] = "1";
    line["kind"] = "NOTE";
    subs.push_back(std::move(line));
  }
  return subs;
}

// Three decimals of the store's rate: a number, or text that reads as one.
std::string lineTaxRate(const Json& rate) {
  if (rate.is_number()) return fixedText(rate.get<double>(), 3);
  if (rate.is_string()) {
    // Text that does not parse falls through to "0.000" instead of failing the order; "0.08" gives
    // "0.080".
    if (const std::optional<double> v = parseDouble(rate.get<std::string>())) return fixedText(*v, 3);
  }
  return "0.000";
}

Json itemLine(const Json& item, const std::string& orderId, bool paid, const ZelmoraTransformInput& in,
              bool individual) {
  if (!item.is_object()) throw std::invalid_argument("Zelmora order: a cart item is no map");
  std::string name = textOrEmpty(member(item, "name"));
  const Json& second = member(item, "secondlang_name");
  std::string lan = second.is_null() ? name : textForm(second);
  std::string unitPrice = hasKey(item, "price") ? textForm(member(item, "price")) : "0.0";
  const std::string subTotal = hasKey(item, "Total") ? textForm(member(item, "Total")) : "0.0";
  const Json& multi = member(item, "selectedMultiPrice");
  if (!multi.is_null()) {
    // -1 marks an index that is no integer; the range check below then rejects it together with
    // negative ones. Rejected indexes leave name and price as the item has them.
    const long long index = integerText(textForm(multi)).value_or(-1);
    const Json& list = member(item, "multi_price");
    if (list.is_array() && index >= 0 && index < static_cast<long long>(list.size())) {
      // The bounds were checked just above, which matters because indexing a const list does no
      // check of its own.
      const Json& entry = list[static_cast<size_t>(index)];
      unitPrice = hasKey(entry, "price") ? textForm(member(entry, "price")) : "0.0";
      const std::string entryName = textOrEmpty(member(entry, "name"));
      const Json& entryLan = member(entry, "secondlang_name");
      // The chosen size goes in front in both languages: "(Large) Pad Thai". Without a
      // second-language name the size's first name is used in `lan`.
      name = "(" + entryName + ") " + name;
      lan = "(" + (entryLan.is_null() ? entryName : textForm(entryLan)) + ") " + lan;
    }
  }
  Json line = detailTemplate(orderId);
  // Stored with its JSON kind, so a numeric id stays a number here although routing looks it up as
  // text.
  line["item_id"] = member(item, "itemId");
  line["name"] = name;
  line["lan"] = lan;
  line["unit_price"] = unitPrice;
  line["sub_total"] = subTotal;
  line["count"] = textForm(member(item, "quantity"));
  line["kitchen"] = kitchenOf(in.routing, member(item, "itemId"));
  line["subs"] = addonLines(item, orderId, individual);
  // Paid orders have their tax in the order's tax block, so their lines keep the template's value;
  // charging the rate here as well would count tax twice.
  if (!paid) line["tax"] = lineTaxRate(in.taxRate);
  return line;
}

Json paymentRecord(const Json& order, const ZelmoraTransformInput& in, const std::string& uuid) {
  Json context = {{"station", in.order.station}, {"current_user", in.currentServer}};
  Json pay = payTemplate(uuid, context);
  const Json& rawInfo = member(order, "paymentinfo");
  // A null paymentinfo passes and leads to defaults below; a text or a list is refused.
  if (!rawInfo.is_null() && !rawInfo.is_object()) throw std::invalid_argument("Zelmora order: paymentinfo is no map");
  const Json info = rawInfo.is_object() ? rawInfo : Json::object();
  const std::string method = zelmoraPayMethod(member(order, "payment_type"));
  pay["method"] = method;
  pay["kind"] = "online";
  pay["gateway"] = "online";
  pay["status"] = hasKey(info, "status") ? member(info, "status") : Json("APPROVED");
  // Card details and amounts are copied for credit alone. For another method such as CASH, last4
  // and the totals stay as the template set them, even if paymentinfo has a card number.
  if (method == "CREDIT") {
    pay["card_type"] = hasKey(info, "card_type") ? member(info, "card_type") : Json("CREDIT");
    pay["last4"] = hasKey(info, "card_number") ? member(info, "card_number") : Json("");
    pay["trans_id"] = hasKey(info, "transaction_id") ? member(info, "transaction_id") : Json("");
    const Json amount = hasKey(info, "authorized_amount") ? member(info, "authorized_amount") : Json("0.00");
    pay["total"] = amount;
    pay["amount"] = amount;
    pay["cust_name"] = textField(info, "card_name");
  }
  return pay;
}

}  // namespace zelmora_transformer_parts

// A missing or non-text type gives an empty method rather than an exception. The comparison runs
// after upper-casing, so "Credit Card" and "credit card" both become "CREDIT".
std::string zelmoraPayMethod(const Json& paymentType) {
  std::string method = paymentType.is_string() ? paymentType.get<std::string>() : std::string();
  for (char& ch : method) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return method == "CREDIT CARD" ? std::string("CREDIT") : method;
}

Json transformZelmoraOrder(const Json& z, const ZelmoraTransformInput& in) {
  using namespace zelmora_transformer_parts;
  // Logged before any check, so an order that is refused below still leaves its id in the log.
  logd(QStringLiteral("ZelmoraTransformer"),
       QStringLiteral("Transforming online order %1").arg(QString::fromStdString(textForm(member(z, "order_id")))));
  const Json& cartData = requiredMap(z, "cartData");
  const Json& cart = requiredMap(cartData, "Cart");
  const Json& tax = requiredMap(cartData, "Tax");
  const Json& cartDetail = member(cartData, "cartDetail");
  // Only the exact text "APPROVED" means paid; a missing status makes the order unpaid.
  const bool paid = member(z, "payment_status") == "APPROVED";
  const std::string orderId = textForm(member(z, "order_id"));

  // The template comes first and is then overwritten field by field, so what is not set below,
  // such as its status, stays.
  Json order = orderTemplate(in.order);
  order["uuid"] = member(z, "order_id");
  order["daily_seq"] = member(z, "restaurant_readable_id");
  order["online_seq"] = member(z, "restaurant_readable_id");
  order["source"] = "zelmora";
  order["type"] = paid ? "online" : "instore";
  const Json& serviceType = member(z, "service_type");
  order["kind"] = serviceType.is_null() ? std::string("pickup") : lowered(textForm(serviceType));
  order["created_at"] = member(z, "created_at_local");
  order["service_time"] = member(z, "service_time_local");
  order["service_kind"] = member(z, "service_kind");
  order["pay_status"] = paid ? "PAID" : "PENDING";
  const std::string table = textOrEmpty(member(cartDetail, "table_number"));
  if (!table.empty()) order["table_number"] = table;

  // References into `order`, so the writes below land in the result; copies would be lost.
  Json& data = order["data"];
  Json& o = data["order"];
  const std::string cartTotal = textForm(member(cart, "cart_total"));
  o["sub_total"] = textForm(member(cart, "subTotal"));
  o["grand_total"] = cartTotal;
  o["balance"] = paid ? std::string("0.00") : cartTotal;
  o["remaining"] = paid ? std::string("0.00") : cartTotal;
  o["instorepay"] = !paid;
  // Discount and tip are read from the cart data, fee and tax from its Tax part.
  o["disc"] = discountBlock(cartData);
  o["tax"] = taxBlock(tax, paid);
  o["grat"] = gratBlock(cartData);
  o["fee"] = feeBlock(tax);
  data["customer"] = customerBlock(z, cartDetail);

  const bool individual = member(in.settings, "mod_individual_price") == true;
  Json details = Json::array();
  const Json& items = member(cart, "cartItem");
  if (items.is_array()) {
    for (const Json& item : items) details.push_back(itemLine(item, orderId, paid, in, individual));
  }
  data["details"] = std::move(details);
  if (paid && hasKey(z, "paymentinfo")) {
    // push_back needs a list; whatever else the template may have put here is replaced.
    if (!data["pay"].is_array()) data["pay"] = Json::array();
    // Uses the same text as the lines' order_id, which ties the payment to its order.
    data["pay"].push_back(paymentRecord(z, in, textForm(order["uuid"])));
  }
  return order;
}

}  // namespace kestrio
