#include "app/apps/orders/models/delivery_customer_info.h"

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

std::string _formatUsPhone(const std::string& digits) {
  const std::size_t n = digits.size();
  if (n == 0) return {};
  if (n <= 3) return "(" + digits;
  if (n <= 6) return "(" + digits.substr(0, 3) + ") " + digits.substr(3);
  return "(" + digits.substr(0, 3) + ") " + digits.substr(3, 3) + "-" + digits.substr(6);
}

Json reorderCustomerMap(const DeliveryCustomerInfo& fields, const std::string& kind) {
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
