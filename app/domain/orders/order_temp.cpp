/*
 * Builds the starting JSON for an order, an order line and a payment, along with the settings
 * block an order keeps. The public builders first turn settings that are not objects into empty
 * ones, then fill a fixed set of keys, so the shape of a record does not depend on which settings
 * exist. A setting that is missing is mostly written as null; a few fall back to "0.00" or false.
 * Nothing is shared between calls: the caller owns the returned value, and fresh ids make two
 * records differ even for equal input.
 */
#include "app/domain/orders/order_temp.h"

#include <QUuid>

#include "app/utils/biz_date.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

// Lowercase hex with hyphens and no braces, 36 characters. payTemplate strips the hyphens
// afterwards; orders and lines keep them.
std::string newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// Documents with other key kinds reach us as maps already (JSON keys are texts);
// anything else reads as empty.
Json mapOrEmpty(const Json& value) { return value.is_object() ? value : Json::object(); }

// A missing key comes back as null instead of being skipped, so the caller still writes its key
// and the record keeps its full key list. The stored type is kept: a number stays a number and a
// text stays a text.
Json asStored(const Json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? Json(nullptr) : *it;
}

// One charge, tax or discount row. `value` is the rate or sum as text and `kind` tells how to read
// it, "%" or "$"; `amount` starts at zero whatever the kind.
Json entry(const char* name, const char* value, const char* kind) {
  Json e = Json::object();
  e["name"] = name;
  e["value"] = value;
  e["amount"] = "0.00";
  e["kind"] = kind;
  return e;
}

// Wraps rows as {"total", "data"}. The rows go in as the list gives them, so reordering a list in
// orderBlock changes the record format.
Json block(std::initializer_list<std::pair<const char*, Json>> entries) {
  Json data = Json::object();
  for (const auto& [key, value] : entries) data[key] = value;
  Json b = Json::object();
  b["total"] = "0.00";
  b["data"] = std::move(data);
  return b;
}

// Builds `data.order`. Both arguments must already have gone through mapOrEmpty, because the
// lookups below expect objects.
Json orderBlock(const Json& fees, const Json& workflow) {
  Json o = Json::object();
  o["liquor"] = "0.00";
  o["sub_total"] = "0.00";
  o["grand_total"] = "0.00";
  o["tax"] = block({{"tax", entry("Tax", "0.000", "%")},
                    {"tax2", entry("Tax", "0.000", "$")},
                    {"online", entry("Tax", "0.000", "$")},
                    {"liquor", entry("Liquor Tax", "0.000", "$")},
                    {"non_liquor", entry("Non Liquor Tax", "0.000", "$")},
                    {"grand", entry("Grand Tax", "0.000", "$")},
                    {"city", entry("City Tax", "0.000", "%")}});
  o["fee"] = block({{"fee", entry("Fee", "0.000", "$")},
                    {"pickup", entry("Pickup Fee", "0.00", "$")},
                    {"delivery", entry("Delivery Fee", "0.00", "$")},
                    {"delivery2", entry("Delivery Fee", "0.000", "%")},
                    {"plastic_bag", entry("Plastic Bag", "0.00", "$")},
                    {"service_fee", entry("Service Fee", "0.00", "$")},
                    {"service_fee2", entry("Service Fee", "0.000", "%")}});
  o["grat"] = block({{"service_fee", entry("Service Fee", "0.00", "%")}, {"tip", entry("Tip", "0.000", "$")}});
  o["disc"] = block({{"dollar_disc", entry("Order $ Disc.", "0.000", "$")},
                     {"percentage_disc", entry("Order % Disc.", "0.000", "%")}});
  o["balance"] = "0.00";
  o["remaining"] = "0.00";
  o["enable_cd"] = asStored(fees, "enable_cd");
  o["cd2"] = asStored(fees, "cd2");
  // Both switches must be the boolean true. The text "true", a number or null compares unequal, so
  // is_cd2 ends up false.
  o["is_cd2"] = o["enable_cd"] == Json(true) && o["cd2"] == Json(true);
  o["cd_text"] = asStored(fees, "cd_text");
  o["cd_fee_text"] = asStored(fees, "cd_fee_text");
  o["cd_cash_text"] = asStored(fees, "cd_cash_text");
  o["cd_cc_text"] = asStored(fees, "cd_cc_text");
  o["cd_rate"] = asStored(fees, "cd");
  // The rate is kept twice: cd_rate as it was stored, cd_rate_v as a number. A stored "0.035"
  // gives 0.035, and a missing rate gives null beside 0.0.
  o["cd_rate_v"] = safeFloat(asStored(fees, "cd"), 0.0);
  o["cd_dollar"] = "0.00";
  o["cd_applied"] = "0.00";
  o["cd_collected"] = "0.00";
  o["cd_cash"] = "0.00";
  o["food_disc"] = "0.00";
  o["details"] = Json::array();
  o["receipt_time"] = Json::array();
  o["kitchen_time"] = Json::array();
  o["pack_time"] = Json::array();
  o["receipted"] = false;
  o["kitchened"] = false;
  o["packed"] = false;
  o["splits"] = Json::array();
  o["split_idx"] = -1;
  o["num_of_split"] = 0;
  o["orig"] = Json::object();
  o["hold"] = Json{{"ts", ""}};
  o["reason"] = "";
  o["tax_exempt"] = Json{{"ein", ""}, {"status", false}};
  for (const char* flag : {"item_discounted", "item_voided", "order_discounted", "voided", "refunded", "unpaid",
                           "cash_pay", "credit_pay", "giftcard_pay", "house_pay", "online_pay"})
    o[flag] = false;
  o["item_disc_amt"] = "0.00";
  o["item_void_amt"] = "0.00";
  o["mod_individual_price"] = asStored(workflow, "mod_individual_price");
  o["tax_rate"] = asStored(fees, "tax");
  // Unlike tax_rate, which is null when the fees lack it, these two rates fall back to "0.00". The
  // contains check has to come first, since reading an absent key of a const object with [] is not
  // allowed. A null that is stored under the key is still copied as null.
  o["liquor_tax_rate"] = fees.contains("liquor_tax") ? fees["liquor_tax"] : Json("0.00");
  o["state_tax_rate"] = fees.contains("state_tax") ? fees["state_tax"] : Json("0.00");
  // The order block wants a plain switch, so a style found under neither name becomes false here;
  // orderSettings leaves the same case null.
  Json s1 = feesTaxStyle(fees, 1), s2 = feesTaxStyle(fees, 2);
  o["tax_style1"] = s1.is_null() ? Json(false) : s1;
  o["tax_style2"] = s2.is_null() ? Json(false) : s2;
  return o;
}

// Fields start as empty text rather than null, so code that reads them as strings works before a
// customer is chosen.
Json customerBlock() {
  Json c = Json::object();
  for (const char* key : {"type", "kind", "first_name", "last_name", "email", "phone", "normed_phone", "addr1", "addr2",
                          "city", "state", "zip", "pvt_msg", "cust_msg"})
    c[key] = "";
  return c;
}

}  // namespace

// A UTC or fixed-offset time is converted to the machine's local zone first. The text carries no
// zone, so a reader cannot tell which clock wrote it.
std::string localTimeText(const QDateTime& time) {
  // A time in a named zone (the store's clock, where the backend builds an order) is
  // written as that zone's wall clock.
  const QDateTime wall = time.timeSpec() == Qt::TimeZone ? time : time.toLocalTime();
  return wall.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// A null under the current name counts as absent and the older name is tried; a stored false is an
// answer and wins. So {"tax_style_1": false, "tax_style1": true} gives false. Fees that are no
// object, or hold neither name, give null.
Json feesTaxStyle(const Json& fees, int which) {
  // The fees page writes "tax_style_1"; older documents carry "tax_style1".
  const std::string current = "tax_style_" + std::to_string(which);
  const std::string older = "tax_style" + std::to_string(which);
  if (fees.is_object()) {
    if (auto it = fees.find(current); it != fees.end() && !it->is_null()) return *it;
    if (auto it = fees.find(older); it != fees.end()) return *it;
  }
  return nullptr;
}

Json orderTemplate(const OrderTemplateInput& in) {
  // Formatted once and used for both created_at and service_time, which therefore start out equal.
  const std::string created = localTimeText(in.now);
  const Json fees = mapOrEmpty(in.fees);
  const Json workflow = mapOrEmpty(in.workflow);
  const Json users = mapOrEmpty(in.users);

  Json data = Json::object();
  data["order"] = orderBlock(fees, workflow);
  data["details"] = Json::array();
  data["pay"] = Json::array();
  data["customer"] = customerBlock();

  Json o = Json::object();
  o["store_id"] = in.storeId;
  o["source"] = "pos";
  o["type"] = "instore";
  o["kind"] = "";
  o["uuid"] = newUuid();
  o["open"] = true;
  o["status"] = "PENDING";
  o["created_at"] = created;
  o["station"] = in.station;
  o["modifier"] = "";
  o["version"] = -1;
  o["daily_seq"] = -1;
  // The business date, which can be the day before the calendar date in created_at when the order
  // opens before the workflow's day_start.
  o["y_m_d"] = y_m_d(workflow, in.now);
  o["daily_start_seq"] = asStored(workflow, "daily_start_seq");
  o["daily_start_by_kind"] = asStored(workflow, "daily_start_by_kind");
  o["table_id"] = "";
  o["cashier"] = asStored(users, "current_user");
  o["server_id"] = "";
  o["service_time"] = created;
  o["pay_status"] = "PENDING";
  o["cust_phone"] = "";
  o["cust_status"] = "ACTIVE";
  o["data"] = std::move(data);
  o["orig"] = Json::object();
  // splits, split_idx, num_of_split and orig exist here and again inside data.order. They are
  // separate values, so changing one set leaves the other as it was.
  o["splits"] = Json::array();
  o["split_idx"] = -1;
  o["num_of_split"] = 0;
  o["rt"] = Json{{"seat", ""}};
  o["audit"] = Json::array();
  o["kh_doordash"] = false;
  o["refund_clone"] = false;
  Json taxInfo = Json::object();
  for (const char* key : {"tax", "online_sep", "online_tax", "liquor_tax"}) taxInfo[key] = asStored(fees, key);
  o["tax_info"] = std::move(taxInfo);
  return o;
}

// Missing switches are stored as null, which keeps "not set" apart from false or zero.
Json orderSettings(const Json& feesIn, const Json& workflowIn) {
  const Json fees = mapOrEmpty(feesIn);
  const Json workflow = mapOrEmpty(workflowIn);
  Json f = Json::object();
  for (const char* key : {"tax", "liquor_tax", "state_tax", "tax_included", "tax_after_disc", "dinein_tax_only",
                          "dinein_grat", "cash_tax_included", "price_roundup"})
    f[key] = asStored(fees, key);
  // Stored under the older spelling whichever name the fees used. feesTaxStyle can still read the
  // result, because it falls back to that spelling.
  f["tax_style1"] = feesTaxStyle(fees, 1);
  f["tax_style2"] = feesTaxStyle(fees, 2);
  for (const char* key : {"cd_roundup", "cd_effective"}) f[key] = asStored(fees, key);
  Json w = Json::object();
  for (const char* key : {"allow_neg_price", "mod_individual_price"}) w[key] = asStored(workflow, key);
  return Json{{"fees", std::move(f)}, {"workflow", std::move(w)}};
}

Json detailTemplate(const std::string& orderId, const QDateTime& now) {
  // One id serves as both id and uuid, so the two must be set from the same value.
  const std::string id = newUuid();
  Json d = Json::object();
  d["id"] = id;
  d["type"] = "DEBIT";
  d["kind"] = "ITEM";
  d["uuid"] = id;
  d["status"] = "PENDING";
  d["created_at"] = localTimeText(now);
  d["order_id"] = orderId;
  d["name"] = "";
  d["lan"] = "";
  d["unit_price"] = "";
  d["count"] = "1";
  d["cat_id"] = "";
  d["item_id"] = "";
  d["menu_id"] = "";
  d["tax"] = "0.00";
  d["subs"] = Json::array();
  d["parent"] = "";
  d["togo"] = false;
  d["seat"] = "";
  d["kitchen"] = Json::array();
  d["data"] = Json::object();
  // The extra amount is held as text and as a number; whoever changes one has to change the other.
  d["extra_dollar"] = "0";
  d["extra_dollar_v"] = 0.0;
  d["hold"] = false;
  d["hold_min"] = 0;
  d["hold_till"] = "";
  d["release"] = false;
  return d;
}

Json guestPayContext() { return Json{{"station", ""}, {"current_user", kGuestCashier}}; }

// Without a station or current_user in the context those fields are null, not empty text.
// guestPayContext supplies both, so a guest's payment gets "" and the guest cashier.
Json payTemplate(const std::string& orderId, const Json& context, const QDateTime& now) {
  const Json ctx = mapOrEmpty(context);
  std::string id = newUuid();
  // Leaves 32 hex digits, a different form from the ids of orders and lines.
  std::erase(id, '-');
  Json p = Json::object();
  p["type"] = "DEBIT";
  p["kind"] = "";
  p["id"] = id;
  p["status"] = "PENDING";
  p["station"] = asStored(ctx, "station");
  for (const char* key :
       {"gw_kind", "gw_action", "gw_status", "trans_id", "last4", "card_type", "cust_name", "msg", "mode"})
    p[key] = "";
  p["action"] = "SALE";
  p["method"] = "";
  for (const char* key : {"total", "amount", "tender", "tip", "cd"}) p[key] = "0.00";
  p["order_id"] = orderId;
  p["cashier"] = asStored(ctx, "current_user");
  p["master_id"] = "";
  p["created_at"] = localTimeText(now);
  p["ext_info"] = Json::object();
  p["subs"] = Json::array();
  p["orig"] = Json::object();
  p["gateway"] = "";
  return p;
}

}  // namespace kestrio
