#include "app/domain/delivery/kh_transformer.h"

#include <QUuid>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "app/utils/biz_date.h"
#include "app/utils/log.h"
#include "app/utils/money.h"

namespace kestrio {
// File-local, in a namespace of its own so that the unity batch keeps them apart.
namespace kh_transformer_parts {

std::string newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

const Json& nullValue() {
  static const Json n;
  return n;
}

const Json& member(const Json& map, const char* key) {
  if (!map.is_object()) return nullValue();
  auto it = map.find(key);
  return it == map.end() ? nullValue() : *it;
}

// A part that may be missing: an empty map then.
Json mapOrEmpty(const Json& map, const char* key) {
  const Json& v = member(map, key);
  return v.is_object() ? v : Json::object();
}

// Plain rendering: texts as they are, numbers in their shortest form.
std::string textForm(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }
std::string textOr(const Json& v, const std::string& fallback) { return v.is_null() ? fallback : textForm(v); }

// The whole text read as a real number.
std::optional<double> parseReal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.c_str();
  char* end = nullptr;
  const double x = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  while (*end == ' ') ++end;
  if (*end != '\0') return std::nullopt;
  return x;
}

double parsedOrZero(const std::string& text) { return parseReal(text).value_or(0.0); }

double mustParse(const std::string& text) {
  const auto x = parseReal(text);
  if (!x) throw std::invalid_argument("Invalid double");
  return *x;
}

long long quantityOf(const Json& map) {
  const Json& q = member(map, "quantity");
  if (q.is_null()) return 1;
  if (!q.is_number_integer()) throw std::invalid_argument("KitchenHub order: a quantity is no whole number");
  return q.get<long long>();
}

QDateTime localTimeOf(const Json& text) {
  if (!text.is_string()) throw std::invalid_argument("KitchenHub order: a time is no text");
  QDateTime t = QDateTime::fromString(QString::fromStdString(text.get<std::string>()), Qt::ISODateWithMs);
  if (!t.isValid()) throw std::invalid_argument("KitchenHub order: unreadable time " + text.get<std::string>());
  return t.toLocalTime();
}

// The unit price: base_price when given, else price (per unit for DoorDash, which
// sends the line's price).
std::string unitPriceOf(const Json& item, long long quantity, bool doordash) {
  const Json& base = member(item, "base_price");
  if (!base.is_null() && !textForm(base).empty()) return textForm(base);
  std::string price = textOr(member(item, "price"), "0.00");
  if (doordash && quantity > 1) price = fixedText(mustParse(price) / static_cast<double>(quantity), 2);
  return price;
}

Json printersOf(const Json& kitchen, const std::string& itemId) {
  Json printers = Json::array();
  if (!kitchen.is_object()) return printers;
  for (const auto& [printer, items] : kitchen.items()) {
    if (!items.is_array()) continue;
    for (const Json& routed : items) {
      if (textForm(routed) == itemId) {
        printers.push_back(printer);
        break;
      }
    }
  }
  return printers;
}

Json optionLines(const Json& item, const std::string& khId, long long quantity, bool individual) {
  Json subs = Json::array();
  const Json& options = member(item, "options");
  if (options.is_array()) {
    for (const Json& option : options) {
      if (!option.is_object()) throw std::invalid_argument("KitchenHub order: an option is no map");
      const std::string name = textOr(member(option, "name"), "");
      const Json& base = member(option, "base_price");
      const std::string unit = !base.is_null() && !textForm(base).empty() ? textForm(base)
                                                                          : textOr(member(option, "price"), "0.00");
      long long n = quantityOf(option);
      if (individual) n *= quantity;
      const double each = mustParse(unit);
      Json line = detailTemplate(khId);
      line["item_id"] = newUuid();
      line["name"] = name;
      line["lan"] = name;
      line["unit_price"] = unit;
      line["sub_total"] = fixedText(each * static_cast<double>(n), 2);
      line["sub_total_v"] = each * static_cast<double>(n);
      line["count"] = std::to_string(n);
      line["kind"] = "MOD";
      line["kitchen"] = Json::array();
      subs.push_back(std::move(line));
    }
  }
  const std::string note = textOr(member(item, "instructions"), "");
  if (!note.empty()) {
    Json line = detailTemplate(khId);
    line["item_id"] = newUuid();
    line["name"] = note;
    line["lan"] = note;
    line["unit_price"] = "0.00";
    line["sub_total"] = "0.00";
    line["count"] = "1";
    line["kind"] = "NOTE";
    line["kitchen"] = Json::array();
    subs.push_back(std::move(line));
  }
  return subs;
}

void setEntry(Json& block, const char* entry, const std::string& value) {
  Json& e = block["data"][entry];
  if (!e.is_object()) e = Json::object();
  e["value"] = value;
  e["amount"] = value;
}

}  // namespace kh_transformer_parts

std::string khFormatDateTime(const QDateTime& local) {
  return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

Json transformKhOrder(const Json& payload, const KhTransformInput& in) {
  using namespace kh_transformer_parts;
  const Json& khOrder = member(payload, "order");
  const Json& provider = member(payload, "provider");
  if (!khOrder.is_object()) throw std::invalid_argument("KitchenHub order without order");
  if (!provider.is_object()) throw std::invalid_argument("KitchenHub order without provider");
  const std::string khId = textForm(member(khOrder, "id"));
  logd(QStringLiteral("KhTransformer"), QStringLiteral("Transforming KitchenHub order"), QString::fromStdString(khId));
  const bool doordash = textOr(member(provider, "id"), "") == "doordash";
  const bool asap = member(khOrder, "asap") == true;

  Json order = orderTemplate(in.order);
  order["uuid"] = newUuid();
  order["kh_order_id"] = khId;
  order["daily_seq"] = member(khOrder, "daily_number");
  order["online_seq"] = member(khOrder, "daily_number");
  order["kh_number"] = member(khOrder, "number");
  order["source"] = "thirdparty";
  const std::string kind = textOr(member(khOrder, "type"), "pickup");
  order["kind"] = kind;
  order["type"] = "thirdparty";
  order["delivery_type"] = kind;
  order["cashier"] = in.station;
  order["pay_status"] = "PAID";
  const Json timestamps = mapOrEmpty(payload, "timestamps");
  const Json& placedAt = member(timestamps, "placed_at");
  if (!placedAt.is_null()) {
    const QDateTime placed = localTimeOf(placedAt);
    order["created_at"] = khFormatDateTime(placed);
    const Json& scheduledFor = member(timestamps, "scheduled_for");
    order["service_time"] =
        asap || scheduledFor.is_null() ? khFormatDateTime(placed) : khFormatDateTime(localTimeOf(scheduledFor));
    order["y_m_d"] = y_m_d(in.workflow.is_object() ? in.workflow : Json::object(), placed);
  }
  order["service_kind"] = asap ? "ASAP" : "SCHEDULED";
  order["kh_doordash"] = doordash;
  order["kh_status"] = textOr(member(khOrder, "status"), "");
  order["kh_provider"] = textOr(member(provider, "name"), "");

  Json& money = order["data"]["order"];
  const Json charges = mapOrEmpty(payload, "charges");
  const std::string subtotal = textOr(member(charges, "subtotal"), "0.00");
  const std::string total = textOr(member(charges, "total"), "0.00");
  const std::string tax = textOr(member(charges, "tax"), "");
  const std::string tips = textOr(member(charges, "tips"), "");
  const std::string discount = textOr(member(charges, "discount"), "");
  money["sub_total"] = subtotal;
  money["grand_total"] = total;
  money["balance"] = "0.00";
  money["remaining"] = "0.00";
  if (!tax.empty()) {
    setEntry(money["tax"], "online", tax);
    money["tax"]["total"] = tax;
    money["tax"]["total_v"] = parsedOrZero(tax);
  }
  if (!tips.empty()) {
    money["grat"]["total"] = tips;
    money["grat"]["total_v"] = parsedOrZero(tips);
    setEntry(money["grat"], "tip", tips);
  }
  if (!discount.empty()) {
    setEntry(money["disc"], "dollar_disc", discount);
    money["disc"]["total_v"] = parsedOrZero(discount);
    money["disc"]["total"] = fixedText(parsedOrZero(discount), 2);
  }

  // Customer texts are stored as received: a quote stays one quote.
  Json& customer = order["data"]["customer"];
  const Json who = mapOrEmpty(payload, "customer");
  const Json delivery = mapOrEmpty(payload, "delivery");
  const Json address = mapOrEmpty(delivery, "address");
  customer["first_name"] = textOr(member(who, "name"), "");
  customer["name"] = textOr(member(who, "name"), "");
  customer["phone"] = textOr(member(who, "phone_number"), "");
  customer["city"] = textOr(member(address, "city"), "");
  customer["addr1"] = textOr(member(address, "street"), "");
  customer["state"] = textOr(member(address, "state"), "");
  customer["zip"] = textOr(member(address, "zipcode"), "");
  customer["cust_msg"] = textOr(member(delivery, "notes"), "");

  const bool individual = member(in.workflow, "mod_individual_price") == true;
  Json details = Json::array();
  const Json& items = member(payload, "items");
  if (items.is_array()) {
    for (const Json& item : items) {
      if (!item.is_object()) throw std::invalid_argument("KitchenHub order: an item is no map");
      const std::string name = textOr(member(item, "name"), "");
      const long long quantity = quantityOf(item);
      const std::string unit = unitPriceOf(item, quantity, doordash);
      const std::string itemId = textOr(member(item, "id"), "");
      Json line = detailTemplate(khId);
      line["item_id"] = itemId;
      line["name"] = name;
      line["lan"] = name;
      line["unit_price"] = unit;
      line["sub_total"] = fixedText(static_cast<double>(quantity) * mustParse(unit), 2);
      line["count"] = std::to_string(quantity);
      line["kitchen"] = printersOf(in.kitchen, itemId);
      line["subs"] = optionLines(item, khId, quantity, individual);
      details.push_back(std::move(line));
    }
  }
  const double parsedSubtotal = parsedOrZero(subtotal);
  if (parsedSubtotal > 0) {
    double lines = 0;
    for (const Json& line : details) lines += parsedOrZero(textOr(member(line, "sub_total"), "0"));
    if (lines - parsedSubtotal > 0.01) {
      const double difference = lines - parsedSubtotal;
      setEntry(money["disc"], "dollar_disc", fixedText(difference, 2));
      money["disc"]["total_v"] = difference;
      money["disc"]["total"] = fixedText(difference, 2);
    }
  }
  order["data"]["details"] = std::move(details);

  Json pay = payTemplate(khId, Json{{"station", in.station}, {"current_user", ""}});
  pay["method"] = "CREDIT";
  pay["kind"] = "online";
  pay["gateway"] = "online";
  pay["status"] = "APPROVED";
  pay["amount"] = total;
  pay["total"] = total;
  order["data"]["pay"].push_back(std::move(pay));
  return order;
}

}  // namespace kestrio
