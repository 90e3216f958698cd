/*
 * Turns loosely typed JSON into fees, routes, addresses and order lines for delivery orders. Fee
 * settings are read once by FeeSettings::from and then passed to the tier and list functions,
 * which must agree on how a distance maps to a fee. The reply readers return an empty result or
 * throw depending on what is wrong with the input, so callers have to handle both. The history
 * functions label past orders and copy their lines as new pending ones. No function here keeps
 * state between calls; new line ids come from the caller's newId.
 */
#include "app/domain/orders/delivery_rules.h"

#include <QDateTime>
#include <QString>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include "app/domain/orders/delivery_customer_info.h"
#include "app/domain/orders/entry_json.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::delivery {
namespace {

using entry_json::at;
using entry_json::textOf;

// The key serves just to name the failing list in the exception text.
std::vector<double> numbers(const Json& list, const char* key) {
  if (!list.is_array()) throw std::runtime_error(std::string(key) + " is not a list");
  std::vector<double> out;
  for (const Json& v : list) {
    if (!v.is_number()) throw std::runtime_error(std::string(key) + " holds a value that is not a number");
    out.push_back(v.get<double>());
  }
  return out;
}

}  // namespace

// A missing key keeps the struct's default, but a list that is present replaces the default whole,
// even when empty. The radius is lenient where the lists throw: text that does not parse leaves
// 8.0 in place.
FeeSettings FeeSettings::from(const Json& feesData) {
  FeeSettings s;
  if (!feesData.is_object()) return s;
  if (feesData.contains("delivery_fee")) s.fees = numbers(feesData["delivery_fee"], "delivery_fee");
  if (feesData.contains("by_distance")) s.bounds = numbers(feesData["by_distance"], "by_distance");
  const Json& radius = at(feesData, "store_radius");
  if (radius.is_number()) {
    s.radius = radius.get<double>();
  } else if (radius.is_string()) {
    if (auto parsed = parseDouble(radius.get<std::string>())) s.radius = *parsed;
  }
  return s;
}

std::optional<std::size_t> tierIndex(const FeeSettings& s, double miles) {
  for (std::size_t i = 0; i < s.fees.size(); ++i) {
    // A fee without a bound of its own is open-ended. With the defaults, 3 miles passes 2.0 and
    // stops at 4.0, giving index 1; 9 miles reaches index 2, and the fees after it are not reached
    // by distance. When there are at least as many bounds as fees, a distance beyond them all
    // finds no tier.
    const double bound = i < s.bounds.size() ? s.bounds[i] : std::numeric_limits<double>::infinity();
    if (miles <= bound) return i;
  }
  return std::nullopt;
}

std::optional<std::string> tierFeeText(const FeeSettings& s, double miles) {
  if (auto i = tierIndex(s, miles)) return moneyText(s.fees[*i]);
  return std::nullopt;
}

std::optional<std::string> firstFeeText(const FeeSettings& s) {
  if (s.fees.empty()) return std::nullopt;
  return moneyText(s.fees.front());
}

std::string boundText(double miles) {
  std::string text = QString::number(miles, 'g', 15).toStdString();
  // The 'e' test keeps ".0" from being added after an exponent.
  if (text.find('.') == std::string::npos && text.find('e') == std::string::npos) text += ".0";
  return text;
}

std::vector<FeeEntry> feeEntries(const FeeSettings& s) {
  std::vector<FeeEntry> out;
  for (std::size_t i = 0; i < s.fees.size(); ++i) {
    FeeEntry e;
    e.fee = s.fees[i];
    e.value = moneyText(e.fee);
    e.label = "$" + e.value;
    if (i < s.bounds.size()) {
      e.label += " (\u2264" + boundText(s.bounds[i]) + " mi)";
      // Set just for bounded tiers; recommendedEntry takes an entry without it as matching any
      // distance.
      e.maxDistance = s.bounds[i];
    } else if (!s.bounds.empty()) {
      // Each fee past the last bound gets the same ">" text, so with the defaults the third,
      // fourth and fifth entries all read ">4.0 mi".
      e.label += " (>" + boundText(s.bounds.back()) + " mi)";
    }
    // The subtitle is cut from the finished label, so a change to the label's brackets changes the
    // subtitle too: "$2.00 (≤2.0 mi)" gives "≤2.0 mi".
    const auto open = e.label.find('(');
    if (open != std::string::npos) {
      for (char c : e.label.substr(open + 1))
        if (c != ')') e.subtitle.push_back(c);
    } else {
      e.subtitle = "Any distance";
    }
    out.push_back(std::move(e));
  }
  return out;
}

// For entries made by feeEntries this gives the same index as tierIndex, since both take the first
// bound that is not below the distance.
std::optional<std::size_t> recommendedEntry(const std::vector<FeeEntry>& entries, double miles) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].maxDistance || *entries[i].maxDistance >= miles) return i;
  return std::nullopt;
}

std::optional<Route> readRoute(const Json& body) {
  const Json* routes = nullptr;
  // Accepts a bare array of routes as well as an object holding one under "routes".
  if (body.is_array())
    routes = &body;
  else if (body.is_object() && at(body, "routes").is_array())
    routes = &body["routes"];
  if (!routes || routes->empty()) return std::nullopt;
  const Json& first = (*routes)[0];
  // A missing key means no route, while a key with the wrong type below is an error.
  if (!first.is_object() || !first.contains("distanceMeters") || !first.contains("duration")) return std::nullopt;
  const Json& meters = first["distanceMeters"];
  if (!meters.is_number_integer()) throw std::runtime_error("distanceMeters is not a whole number");
  const Json& duration = first["duration"];
  if (!duration.is_string()) throw std::runtime_error("duration is not a text");
  std::string seconds;
  // Drops the unit, so "754s" parses as 754; a fraction such as "7.5s" is refused by the
  // whole-number parse.
  for (char c : duration.get<std::string>())
    if (c != 's') seconds.push_back(c);
  const auto parsed = parseInt64(seconds);
  if (!parsed) throw std::runtime_error("duration is not whole seconds: " + duration.get<std::string>());
  Route r;
  // There are 1609.344 metres in a mile, so 3219 becomes about 2.0002.
  r.miles = static_cast<double>(meters.get<std::int64_t>()) / 1609.344;
  // Rounds to the nearest minute with halves away from zero: 754 seconds is 12.57 minutes and
  // gives 13, 90 seconds gives 2.
  r.minutes = std::llround(static_cast<double>(*parsed) / 60.0);
  return r;
}

std::string distanceText(const Route& route) {
  return fixedText(route.miles, 1) + " mi \u2022 " + std::to_string(route.minutes) + " mins";
}

std::string addressLine(const std::string& street, const std::string& city, const std::string& state,
                        const std::string& zip) {
  return street + ", " + city + ", " + state + " " + zip;
}

PlaceAddress readAddressComponents(const Json& components) {
  std::string number, route;
  PlaceAddress a;
  if (!components.is_array()) throw std::runtime_error("address_components is not a list");
  for (const Json& c : components) {
    const Json& longName = at(c, "long_name");
    const Json& shortName = at(c, "short_name");
    // Checked before the type is known, so a component of an unused type also has to carry both
    // names.
    if (!longName.is_string() || !shortName.is_string())
      throw std::runtime_error("address component without long_name or short_name");
    std::set<std::string> types;
    if (at(c, "types").is_array())
      for (const Json& t : c["types"])
        if (t.is_string()) types.insert(t.get<std::string>());
    // One component fills one field, the first match in this chain, and a later component of the
    // same type overwrites it. The state alone takes the short name, "IL" rather than "Illinois".
    if (types.contains("street_number"))
      number = longName.get<std::string>();
    else if (types.contains("route"))
      route = longName.get<std::string>();
    else if (types.contains("locality"))
      a.city = longName.get<std::string>();
    else if (types.contains("administrative_area_level_1"))
      a.state = shortName.get<std::string>();
    else if (types.contains("postal_code"))
      a.zip = longName.get<std::string>();
  }
  a.street = number.empty() ? route : number + " " + route;
  return a;
}

Json phoneSuggestions(const Json& rows) {
  Json out = Json::array();
  if (!rows.is_array()) return out;
  std::set<std::string> taken;
  for (const Json& row : rows) {
    const std::string digits = digitsOnly(textOf(at(row, "customer_phone")));
    // Digits are the identity, so "5551234567" and "(555) 123-4567" are one number. The first row
    // wins, which makes the caller's row order decide which customer is shown.
    if (digits.empty() || !taken.insert(digits).second) continue;
    out.push_back(row);
    if (out.size() == 10) break;
  }
  return out;
}

std::string suggestionAddress(const Json& row) {
  std::string place;
  for (const char* key : {"customer_city", "customer_state", "customer_zip"}) {
    const std::string part = textOf(at(row, key));
    if (part.empty()) continue;
    place += (place.empty() ? "" : " ") + part;
  }
  // Added last so the comma appears just when both halves have text.
  const std::string addr1 = textOf(at(row, "customer_addr1"));
  if (addr1.empty()) return place;
  return place.empty() ? addr1 : addr1 + ", " + place;
}

std::string historyChipLabel(const Json& row, std::size_t index) {
  const QString text = QString::fromStdString(textOf(at(row, "created_at"))).trimmed();
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!t.isValid()) return "Order " + std::to_string(index + 1);
  // A time with a zone is shown as the local calendar day, which can differ from the day written
  // in the text; a time without one is read as local already.
  const QDate d = t.toLocalTime().date();
  return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year()).toStdString();
}

namespace {
bool carriedOver(const std::string& key) {
  // "gc_" counts at the start of the key, "coupon" and "redemption" anywhere in it. That drops
  // coupon_fulfilled along with the code, so the copy does not start out marked as used.
  return !(key.rfind("gc_", 0) == 0 || key.find("coupon") != std::string::npos ||
           key.find("redemption") != std::string::npos || key == "hold_till");
}

std::string deliveryRulesUpper(const Json& value) {
  return QString::fromStdString(textOf(value)).trimmed().toUpper().toStdString();
}
}  // namespace

Json reorderLines(const Json& lines, const std::string& orderId, const std::function<std::string()>& newId) {
  Json out = Json::array();
  if (!lines.is_array()) return out;
  for (const Json& line : lines) {
    if (!line.is_object()) continue;
    const std::string status = deliveryRulesUpper(at(line, "status"));
    if (status == "VOID" || status == "TO_VOID") continue;
    // A gift card sold again would be billed with no card to load.
    if (deliveryRulesUpper(at(line, "kind")) == "GIFTCARD") continue;
    // The coupon's discount entry goes with its code; a discount made by hand stays.
    const bool redeemed = !textOf(at(line, "redemption_code")).empty();
    Json copy = Json::object();
    // The filter covers the line's top-level keys; entries inside subs keep theirs.
    for (auto it = line.begin(); it != line.end(); ++it)
      if (carriedOver(it.key())) copy[it.key()] = it.value();
    // A line is known by its uuid in the conflict merge and the kitchen's tracking, so a
    // re-ordered line is a new line there too, whichever past order it came from.
    copy["id"] = newId();
    // newId runs once per kept line, and id and uuid share its result.
    copy["uuid"] = copy["id"];
    copy["order_id"] = orderId;
    copy["status"] = "PENDING";
    if (copy.contains("subs") && copy["subs"].is_array()) {
      Json subs = Json::array();
      for (Json& mod : copy["subs"]) {
        // Asks the source line's redemption, because the copy has already lost that key.
        if (redeemed && mod.is_object() && deliveryRulesUpper(at(mod, "kind")) == "DISC") continue;
        // Entries keep their own id, and order_id is changed where present but not added.
        if (mod.is_object() && mod.contains("order_id")) mod["order_id"] = orderId;
        subs.push_back(std::move(mod));
      }
      copy["subs"] = std::move(subs);
    }
    out.push_back(std::move(copy));
  }
  return out;
}

}  // namespace kestrio::delivery
