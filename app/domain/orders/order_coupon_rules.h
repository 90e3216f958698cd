#pragma once
// Coupons on an order: the redemption record the coupon look-up answers, what the
// coupon dialog says of it, and the ticket edits that apply it. Pure rules.
#include <QString>
#include <string>

#include "kestrio/json.h"

namespace kestrio::coupon_rules {

// One redemption row of the look-up, read leniently: texts empty and numbers 0 when
// missing; the ids stay null when missing.
struct CouponRecord {
  std::string redemptionCode;
  Json redemptionId = nullptr;
  Json couponId = nullptr;
  std::string couponCode;
  std::string couponName;
  std::string discountType;   // lower-cased: "percent", "dollar", "free", "checkin", "points", ...
  std::string discountScope;  // lower-cased: "item" for a coupon on one menu item
  double discountValue = 0;
  double discountAmount = 0;
  Json couponData = nullptr;  // a map or null

  static CouponRecord fromRow(const Json& row);
  bool itemScope() const { return discountScope == "item"; }
  bool percent() const { return discountType == "percent"; }
  // "free", "checkin" and "points" take the item's own price off.
  bool wholeItem() const;
  // Texts of coupon_data ("" when missing).
  std::string dataText(const char* key) const;
};

// The line under the coupon name in the dialog.
// The patterns put the item or the amount where their "{}" stands.
QString describe(const CouponRecord& record, const QString& freePattern = QStringLiteral("Free {}"),
                 const QString& offPattern = QStringLiteral("{} off"));

// An order coupon: the ticket's percentage or dollar discount and the coupon keys on
// data.order. It takes the place of an earlier order coupon of another code.
void applyOrderCoupon(Json& ticket, const CouponRecord& record);
// An item coupon on the line that received its item: the coupon keys and its discount
// (a line percentage, or a "DISC" entry from the line template `tmpl`).
void applyItemCoupon(Json& line, const CouponRecord& record, const std::string& orderId, Json tmpl);

// Whether the redemption code is already in force on the order: on data.order of the
// order or of a split ticket, or on one of their lines that is not voided.
bool hasRedemption(const Json& order, const std::string& code);

}  // namespace kestrio::coupon_rules
