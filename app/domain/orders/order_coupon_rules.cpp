/*
 * Turns a redemption row into a CouponRecord and writes that record onto ticket JSON, either as
 * the order's discount or as one line's discount. fromRow normalises the row once, so the later
 * steps compare lower-case kinds and plain numbers. Both apply steps change the ticket or line in
 * place and leave the four coupon keys there, and hasRedemption later searches for the redemption
 * code among them. Nothing is kept between calls; the ticket holds the state.
 */
#include "app/domain/orders/order_coupon_rules.h"

#include "app/domain/orders/ticket_json_read.h"
#include "app/domain/orders/ticket_parts.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::coupon_rules {
namespace {

using ticket_read::at;

std::string text(const Json& map, const char* key) { return ticket_read::textOf(at(map, key)); }

std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

// Writes all four keys, null ids included, so no value of an earlier coupon stays mixed with the
// new one.
void writeKeys(Json& target, const CouponRecord& r) {
  target["coupon_code"] = r.couponCode;
  target["coupon_id"] = r.couponId;
  target["redemption_id"] = r.redemptionId;
  target["redemption_code"] = r.redemptionCode;
}

// A code on the order counts without a look at any status; a code on a line stops counting once
// the line is voided.
bool ticketHolds(const Json& ticket, const std::string& code) {
  const Json& data = at(ticket, "data");
  if (text(at(data, "order"), "redemption_code") == code) return true;
  const Json& lines = at(data, "details");
  if (!lines.is_array()) return false;
  for (const Json& line : lines)
    if (text(line, "redemption_code") == code && !isVoidStatus(lineStatus(line))) return true;
  return false;
}

}  // namespace

CouponRecord CouponRecord::fromRow(const Json& row) {
  CouponRecord r;
  r.redemptionCode = text(row, "redemption_code");
  // The null check keeps a missing id null; text() alone would turn it into an empty text.
  if (!at(row, "redemption_id").is_null()) r.redemptionId = text(row, "redemption_id");
  if (!at(row, "coupon_id").is_null()) r.couponId = text(row, "coupon_id");
  r.couponCode = text(row, "coupon_code");
  r.couponName = text(row, "coupon_name");
  // Stores have written the kinds in either case; the backend's claim reads them so too.
  r.discountType = lower(text(row, "discount_type"));
  r.discountScope = lower(text(row, "discount_scope"));
  r.discountValue = safeFloat(at(row, "discount_value"), 0.0);
  r.discountAmount = safeFloat(at(row, "discount_amount"), 0.0);
  // A coupon_data that is not a map, such as a plain text, is dropped, and dataText() then answers
  // empty texts.
  if (const Json& data = at(row, "coupon_data"); data.is_object()) r.couponData = data;
  return r;
}

bool CouponRecord::wholeItem() const {
  return discountType == "free" || discountType == "checkin" || discountType == "points";
}

std::string CouponRecord::dataText(const char* key) const { return text(couponData, key); }

QString describe(const CouponRecord& r, const QString& freePattern, const QString& offPattern) {
  const QString name = QString::fromStdString(r.couponName);
  const QString item = QString::fromStdString(r.dataText("item_name"));
  // A named item comes first, whatever the kind. Without an item name an item coupon falls through
  // to the amount texts, so a dollar coupon of 2.50 reads "$2.50 off".
  if (r.itemScope() && !item.isEmpty()) {
    if (r.discountType == "free") return QString(freePattern).replace(QStringLiteral("{}"), item);
    return name + QStringLiteral(" — ") + item;
  }
  if (r.discountType == "dollar")
    return QString(offPattern).replace(QStringLiteral("{}"), QString::fromStdString(money(r.discountValue)));
  if (r.percent())
    return QString(offPattern)
        .replace(QStringLiteral("{}"), QString::fromStdString(fixedText(r.discountValue, 0)) + QLatin1Char('%'));
  return name;
}

void applyOrderCoupon(Json& ticket, const CouponRecord& r) {
  Json& order = mapMember(mapMember(ticket, "data"), "order");
  const Json fresh{{"data",
                    {{"dollar_disc", {{"name", "Order $ Disc."}, {"value", "0.000"}, {"amount", "0.00"}, {"kind", "$"}}},
                     {"percentage_disc",
                      {{"name", "Order % Disc."}, {"value", "0.000"}, {"amount", "0.00"}, {"kind", "%"}}}}}};
  Json& disc = mapMember(order, "disc", fresh);
  Json& data = mapMember(disc, "data");
  // Both slots first: adding a key later would move the members of the ordered map.
  mapMember(data, "dollar_disc");
  mapMember(data, "percentage_disc");
  // The ticket names one redemption, the one its payment consumes: an earlier coupon
  // not consumed yet takes its discount with it, and the new one is still to be used.
  const std::string earlier = text(order, "redemption_code");
  if (!earlier.empty() && earlier != r.redemptionCode) {
    // The name shows whether the earlier coupon wrote a slot, so a discount from elsewhere stays.
    // The " (" after the code keeps R1 from matching a slot written by R10.
    if (at(order, "coupon_fulfilled") != Json(true))
      for (const char* slot : {"dollar_disc", "percentage_disc"})
        if (text(data[slot], "name").rfind("Coupon " + earlier + " (", 0) == 0) data[slot] = fresh["data"][slot];
    order.erase("coupon_fulfilled");
  }
  if (r.percent()) {
    Json& perc = data["percentage_disc"];
    // Stored as a fraction: 15 becomes "0.150", while the name shows 15%.
    perc["value"] = fixedText(r.discountValue / 100, 3);
    perc["amount"] = "0.00";
    perc["name"] = "Coupon " + r.redemptionCode + " (" + fixedText(r.discountValue, 0) + "%)";
  } else {
    // A positive amount wins over the value: amount 2.50 and value 5 give 2.50, amount 0 and value
    // 5 give 5.00.
    const double v = r.discountAmount > 0 ? r.discountAmount : r.discountValue;
    Json& dollar = data["dollar_disc"];
    dollar["amount"] = fixedText(v, 2);
    dollar["value"] = fixedText(v, 3);
    dollar["name"] = "Coupon " + r.redemptionCode + " (-" + money(v) + ")";
  }
  order["order_discounted"] = true;
  writeKeys(order, r);
}

void applyItemCoupon(Json& line, const CouponRecord& r, const std::string& orderId, Json tmpl) {
  writeKeys(line, r);
  if (r.percent()) {
    // A line keeps the percentage itself, 10 as "10.0", not the fraction the order discount uses.
    line["perc_disc"] = numberText(Json(r.discountValue));
    return;
  }
  // Unlike for an order coupon, an amount of 0 does not fall back to discountValue here.
  const double v = r.wholeItem() ? safeFloat(at(line, "unit_price"), 0.0) : r.discountAmount;
  // The negated test turns NaN away too. The coupon keys are already on the line by then and stay.
  if (!(v > 0)) return;
  Json entry = discountEntry(line, v, money(v) + " OFF (" + r.redemptionCode + ")", orderId, std::move(tmpl));
  if (!line.contains("subs") || !line["subs"].is_array()) line["subs"] = Json::array();
  line["subs"].push_back(std::move(entry));
}

bool hasRedemption(const Json& order, const std::string& code) {
  // An empty code must be refused first: a ticket without a redemption_code reads as an empty text
  // and would match.
  return !code.empty() && anyTicket(order, [&code](const Json& ticket) { return ticketHolds(ticket, code); });
}

}  // namespace kestrio::coupon_rules
