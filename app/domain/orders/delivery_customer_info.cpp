/*
 * Moves a customer's contact and address data between a flat record and the order's JSON.
 * customerInfoFromOrder builds the record from several possible places in an open order, and
 * writeCustomerRecord puts the edited record back under data.customer, the delivery fee entry and
 * the order's own keys. toMap and fromMap carry the record alone, while reorderCustomerMap makes a
 * differently shaped map with the name split in two.
 */
#include "app/domain/orders/delivery_customer_info.h"

namespace kestrio {

std::string digitsOnly(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

std::string DeliveryCustomerInfo::normedPhone() const { return digitsOnly(phone); }

Json DeliveryCustomerInfo::toMap() const {
  Json m = Json::object();
  m["phone"] = phone;
  // Derived from phone on each call and not read back by fromMap, so the two cannot drift apart in
  // the record.
  m["normed_phone"] = normedPhone();
  m["name"] = name;
  m["addr1"] = addr1;
  m["city"] = city;
  m["state"] = state;
  m["zip"] = zip;
  m["cust_msg"] = custMsg;
  m["pvt_msg"] = pvtMsg;
  m["fee"] = fee;
  m["kind"] = kind;
  return m;
}

DeliveryCustomerInfo DeliveryCustomerInfo::fromMap(const Json& map) {
  auto text = [&](const char* key) -> std::string {
    if (!map.is_object()) return {};
    auto it = map.find(key);
    return it != map.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  DeliveryCustomerInfo info;
  info.phone = text("phone");
  info.name = text("name");
  // Covers maps that carry the name in two parts, as reorderCustomerMap writes them: "Ana" and
  // "Maria Lopez" read back as "Ana Maria Lopez".
  if (info.name.empty()) {
    const std::string first = text("first_name"), last = text("last_name");
    info.name = last.empty() ? first : first + " " + last;
  }
  info.addr1 = text("addr1");
  info.city = text("city");
  info.state = text("state");
  info.zip = text("zip");
  info.custMsg = text("cust_msg");
  info.pvtMsg = text("pvt_msg");
  info.fee = text("fee");
  info.kind = text("kind");
  return info;
}

namespace {
// Numbers are accepted as well as text, so a zip stored as 62702 reads as "62702"; other types
// read as empty.
std::string textAt(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  if (it == map.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return {};
}
std::string deliveryCustomerInfoTrimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
// Replaces a value that is not an object with an empty one, so nested calls can build a whole
// path. The returned reference points into parent.
Json& mapAt(Json& parent, const char* key) {
  Json& v = parent[key];
  if (!v.is_object()) v = Json::object();
  return v;
}
}  // namespace

DeliveryCustomerInfo customerInfoFromOrder(const Json& order) {
  static const Json empty = Json::object();
  const Json* data = order.is_object() && order.contains("data") ? &order["data"] : &empty;
  const Json& c = data->is_object() && data->contains("customer") ? (*data)["customer"] : empty;
  // The first place whose key is present and not null decides, even if its text is empty; later
  // places are tried just for a missing or null key.
  auto firstOf = [&](std::initializer_list<std::pair<const Json*, const char*>> places) {
    for (const auto& [map, key] : places)
      if (map->is_object() && map->contains(key) && !(*map)[key].is_null()) return textAt(*map, key);
    return std::string();
  };
  DeliveryCustomerInfo info;
  info.phone = firstOf({{&c, "phone"}, {&order, "cust_phone"}});
  info.name = deliveryCustomerInfoTrimmed(textAt(c, "name"));
  if (info.name.empty()) {
    const std::string first = deliveryCustomerInfoTrimmed(textAt(c, "first_name")), last = deliveryCustomerInfoTrimmed(textAt(c, "last_name"));
    info.name = deliveryCustomerInfoTrimmed(first + (first.empty() || last.empty() ? "" : " ") + last);
  }
  info.addr1 = firstOf({{&c, "addr1"}, {&c, "street"}});
  info.city = textAt(c, "city");
  info.state = textAt(c, "state");
  info.zip = textAt(c, "zip");
  info.custMsg = textAt(c, "cust_msg");
  info.pvtMsg = textAt(c, "pvt_msg");
  const Json* delivery = &empty;
  if (data->is_object() && data->contains("order") && (*data)["order"].is_object()) {
    const Json& o = (*data)["order"];
    if (o.contains("fee") && o["fee"].is_object() && o["fee"].contains("data") && o["fee"]["data"].is_object() &&
        o["fee"]["data"].contains("delivery"))
      delivery = &o["fee"]["data"]["delivery"];
  }
  info.fee = firstOf({{delivery, "value"}, {delivery, "amount"}});
  // writeCustomerRecord stores "0.00" for no fee, so that text is turned back into the record's
  // empty fee.
  if (info.fee.empty() || info.fee == "0.00") info.fee.clear();
  info.kind = firstOf({{&order, "kind"}, {&c, "kind"}});
  if (info.kind.empty()) info.kind = "delivery";
  return info;
}

void writeCustomerRecord(Json& order, const DeliveryCustomerInfo& info) {
  Json& data = mapAt(order, "data");
  data["customer"] = info.toMap();
  Json& fee = mapAt(mapAt(mapAt(data, "order"), "fee"), "data");
  Json& delivery = fee["delivery"];
  // An entry that is already there keeps its name and other keys; just value and amount are
  // overwritten below.
  if (!delivery.is_object()) delivery = Json{{"name", "Delivery Fee"}, {"kind", "$"}};
  // Any kind but "delivery" zeroes the stored fee, even when the record still holds one, as after
  // a switch to pickup.
  const std::string amount = info.kind == "delivery" && !info.fee.empty() ? info.fee : std::string("0.00");
  delivery["value"] = amount;
  delivery["amount"] = amount;
  // Digits are preferred, a phone without digits is stored as typed, and an empty phone leaves the
  // order's present cust_phone alone.
  if (!info.normedPhone().empty())
    order["cust_phone"] = info.normedPhone();
  else if (!info.phone.empty())
    order["cust_phone"] = info.phone;
  order["cust_status"] = "ACTIVE";
  if (!info.kind.empty()) order["kind"] = info.kind;
}

// Expects digits already stripped. Groups are three, three and the rest, so digits past the tenth
// also land after the dash.
std::string _formatUsPhone(const std::string& digits) {
  const std::size_t n = digits.size();
  if (n == 0) return {};
  if (n <= 3) return "(" + digits;
  if (n <= 6) return "(" + digits.substr(0, 3) + ") " + digits.substr(3);
  return "(" + digits.substr(0, 3) + ") " + digits.substr(3, 3) + "-" + digits.substr(6);
}

Json reorderCustomerMap(const DeliveryCustomerInfo& fields, const std::string& kind) {
  // Splits at the first blank, so all later words go to the last name; a single word leaves the
  // last name empty.
  const std::size_t space = fields.name.find(' ');
  const std::string first = space == std::string::npos ? fields.name : fields.name.substr(0, space);
  const std::string last = space == std::string::npos ? std::string() : fields.name.substr(space + 1);
  Json m = Json::object();
  m["type"] = kind == "delivery" ? "delivery" : "instore";
  m["kind"] = kind;
  m["first_name"] = first;
  m["last_name"] = last;
  m["phone"] = fields.phone;
  m["normed_phone"] = fields.normedPhone();
  m["addr1"] = fields.addr1;
  m["addr2"] = "";
  m["city"] = fields.city;
  m["state"] = fields.state;
  m["zip"] = fields.zip;
  m["cust_msg"] = fields.custMsg;
  m["pvt_msg"] = fields.pvtMsg;
  return m;
}

}  // namespace kestrio
