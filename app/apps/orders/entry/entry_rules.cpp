/*
 * Turns what an order entry page was opened with, and the store's data, into plain values: a
 * decoded payload, an order kind, workflow flags, the open orders of a table, a recall tile and
 * the overrides for an order. The functions keep no state between calls, so a result depends on
 * the arguments alone. Broken payload text yields an empty result, while a payload that parses but
 * holds a wrong type under a key read here can throw std::runtime_error, so callers of
 * _resolveKind and _buildOverrides must be ready for that.
 */
#include "app/apps/orders/entry/entry_rules.h"

#include <QUrl>
#include <set>
#include <stdexcept>

#include "app/domain/orders/auto_grat_helper.h"
#include "app/domain/orders/entry_json.h"
#include "app/domain/orders/floor_plan.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::order_entry {
namespace {

using entry_json::at;
using entry_json::textOf;

std::optional<Json> objectFrom(const QString& text) {
  const std::string s = text.toStdString();
  // With exceptions switched off, bad JSON comes back as a discarded value; arrays, numbers and
  // bare strings are refused as well, so callers can look up keys at once.
  Json parsed = Json::parse(s, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

DecodedPayload _decodePayload(const std::optional<QString>& payload, const std::optional<QString>& routeKind) {
  DecodedPayload out;
  if (!payload || payload->isEmpty()) return out;
  // The router hands query values decoded; a payload encoded twice decodes here.
  out.payload = objectFrom(*payload);
  // Tried only after the plain parse fails, so a percent sequence inside the text of valid JSON is
  // kept as written.
  if (!out.payload) out.payload = objectFrom(QUrl::fromPercentEncoding(payload->toUtf8()));
  if (!out.payload) return out;
  const Json& phone = at(*out.payload, "phone");
  // A customer exists only when the payload has a non-empty phone text; just the phone and kind
  // are filled, and a missing or empty route kind becomes "delivery".
  if (phone.is_string() && !phone.get<std::string>().empty()) {
    DeliveryCustomerInfo c;
    c.phone = phone.get<std::string>();
    c.kind = routeKind && !routeKind->isEmpty() ? routeKind->toStdString() : "delivery";
    out.customer = c;
  }
  return out;
}

// The route wins over the payload, and "kind" wins over "service_kind". A key that is present with
// a non-text value, null included, throws instead of falling through to the next key.
std::string _resolveKind(const std::optional<QString>& routeKind, const std::optional<Json>& payload) {
  if (routeKind) return routeKind->toStdString();
  if (payload) {
    for (const char* key : {"kind", "service_kind"}) {
      if (!payload->contains(key)) continue;
      const Json& v = (*payload)[key];
      if (!v.is_string()) throw std::runtime_error(std::string("payload ") + key + " is not a text");
      return v.get<std::string>();
    }
  }
  return "togo";
}

bool flagOn(const Json& data, const char* key) {
  const Json& v = at(data, key);
  // Only a real JSON true counts: the text "true" or the number 1 reads as off.
  return v.is_boolean() && v.get<bool>();
}

void _hydrateWorkflowFlags(const Json& data, const std::string& kind, WorkflowFlags& flags) {
  // Data that is not a map leaves the flags as the caller had them; a map overwrites all four,
  // turning off those that are missing.
  if (!data.is_object()) return;
  const bool dinein = kind == "dinein";
  flags.useTable = dinein && flagOn(data, "use_table");
  flags.askGuestCount = dinein && flagOn(data, "guest_count");
  flags.tryPinnedUserForTable = dinein && flagOn(data, "try_pinned_user_for_table");
  flags.autoNewOrder = flagOn(data, "auto_new_order");
}

std::vector<const Json*> openOrdersOnTable(const std::vector<const Json*>& orders, const std::string& tableId) {
  std::vector<const Json*> out;
  // Without this, an empty id would match any order whose own table id is empty.
  if (tableId.empty()) return out;
  std::set<std::string> seen;
  for (const Json* order : orders) {
    if (!order) continue;
    const std::string id = floor_plan::orderIdOf(*order);
    // The id is recorded before the open and table checks, so the first entry for an id decides:
    // if that one is closed, a later open duplicate is skipped too.
    if (id.empty() || !seen.insert(id).second) continue;
    if (floor_plan::isOpen(*order) && floor_plan::tableIdOf(*order) == tableId) out.push_back(order);
  }
  return out;
}

RecallTileData _tileDataFromOrder(const Json& order) {
  // Values under "facts" take precedence over those on the order itself; the customer and table
  // names and the phone come from facts alone.
  const Json& facts = at(order, "facts").is_object() ? order["facts"] : Json::object();
  auto either = [&](const char* a, const char* b) {
    std::string v = textOf(at(order, a));
    return v.empty() ? textOf(at(order, b)) : v;
  };
  auto preferFacts = [&](const char* key, std::string fallback) {
    const std::string v = textOf(at(facts, key));
    return v.empty() ? fallback : v;
  };
  RecallTileData d;
  d.order_id = preferFacts("order_id", either("uuid", "id"));
  d.kind = preferFacts("kind", textOf(at(order, "kind")));
  d.status = preferFacts("status", textOf(at(order, "status")));
  std::string total = preferFacts("grand_total", either("grand_total", "grandTotal"));
  // A numeric total is shown with two decimals, 12.5 as 12.50; text that does not parse stays
  // unchanged.
  if (auto parsed = parseDouble(total)) total = fixedText(*parsed, 2);
  d.grand_total = total;
  d.daily_seq = preferFacts("daily_seq", either("daily_seq", "seq"));
  d.server_name = preferFacts("server_name", either("server", "cashier"));
  d.customer_name = textOf(at(facts, "customer_name"));
  d.customer_phone = textOf(at(facts, "customer_phone"));
  d.table_name = textOf(at(facts, "table_name"));
  d.is_conflict = at(order, "is_conflict").is_boolean() && order["is_conflict"].get<bool>();
  return d;
}

Json _buildOverrides(const OverrideInputs& in, const Json& feesData, const Json& usersData, const Json& houseData) {
  Json payloadData = Json::object();
  if (in.payload && in.payload->contains("data")) {
    const Json& d = (*in.payload)["data"];
    if (!d.is_object()) throw std::runtime_error("payload data is not a map");
    payloadData = d;
  }
  Json payloadOrder = Json::object();
  if (payloadData.contains("order")) {
    if (!payloadData["order"].is_object()) throw std::runtime_error("payload order is not a map");
    payloadOrder = payloadData["order"];
  }

  const int guests = in.adults + in.kids;
  // With the guest stage on, zero counts are written too; with it off and no guests, the keys are
  // left out and the payload order keeps its own.
  const bool guestKeys = in.guestStageOn || in.adults > 0 || in.kids > 0 || guests > 0;
  std::optional<double> autoGrat;
  if (feesData.is_object()) {
    try {
      autoGrat = checkAutoGrat(feesData, guests);
    } catch (const std::exception&) {
      // A failed gratuity check must not stop the order, so it goes on without one.
      autoGrat.reset();
    }
  }

  std::string firstName, lastName;
  if (!in.serverId.empty()) {
    const Json& entry = at(usersData, in.serverId.c_str());
    if (entry.is_object()) {
      firstName = textOf(at(entry, "first_name"));
      lastName = textOf(at(entry, "last_name"));
    }
  }
  auto nodeName = [&](const std::string& id) {
    const Json& entry = at(houseData, id.c_str());
    const std::string name = entry.is_object() ? textOf(at(entry, "name")) : std::string();
    // An id with no named entry in the house data serves as its own name.
    return name.empty() ? id : name;
  };
  const std::string tableName = in.tableId.empty() ? std::string() : nodeName(in.tableId);
  const std::string roomName = in.roomId.empty() ? std::string() : nodeName(in.roomId);

  Json out = Json::object();
  if (!in.roomId.empty()) {
    out["room_id"] = in.roomId;
    out["room_name"] = roomName;
  }
  if (!in.tableId.empty()) {
    out["table_id"] = in.tableId;
    out["table_name"] = tableName;
  }
  if (!in.serverId.empty()) {
    out["server_id"] = in.serverId;
    out["server_first_name"] = firstName;
    out["server_last_name"] = lastName;
  }
  if (in.customer) {
    const std::string normed = in.customer->normedPhone();
    // The normalised phone is preferred and the raw one is the fallback; with neither, cust_phone
    // is absent but the status is still set.
    if (!normed.empty())
      out["cust_phone"] = normed;
    else if (!in.customer->phone.empty())
      out["cust_phone"] = in.customer->phone;
    out["cust_status"] = "ACTIVE";
  }
  if (guestKeys) {
    out["guest_count"] = guests;
    out["guest_adults"] = in.adults;
    out["guest_kids"] = in.kids;
  }
  out["service_kind"] = in.kind;

  // Starts from the payload's order, so keys not set below survive and those set here replace the
  // payload's. The table name goes under "table" here, but under "table_name" at the top level.
  Json order = payloadOrder;
  if (!in.roomId.empty()) {
    order["room_id"] = in.roomId;
    order["room_name"] = roomName;
  }
  if (!in.tableId.empty()) {
    order["table_id"] = in.tableId;
    order["table"] = tableName;
  }
  if (!in.serverId.empty()) {
    order["server"] = Json{{"id", in.serverId}, {"first_name", firstName}, {"last_name", lastName}};
    order["server_id"] = in.serverId;
    order["server_first_name"] = firstName;
    order["server_last_name"] = lastName;
  }
  if (in.customer) order["customer"] = in.customer->toMap();
  if (guestKeys) {
    order["guest_count"] = guests;
    order["guest_adults"] = in.adults;
    order["guest_kids"] = in.kids;
  }
  // A gratuity of zero or none leaves any "grat" from the payload in place.
  if (autoGrat && *autoGrat > 0) order["grat"] = buildGratWithAutoGrat(*autoGrat);
  if (in.kind == "delivery" && in.customer && !in.customer->fee.empty()) {
    // The fee is merged level by level, so other fees and the delivery entry's other keys are
    // kept. With a customer fee of 5, only "value" and "amount" of the delivery entry change to 5.
    Json fee = at(payloadOrder, "fee").is_object() ? payloadOrder["fee"] : Json::object();
    Json feeData = at(fee, "data").is_object() ? fee["data"] : Json::object();
    Json delivery =
        at(feeData, "delivery").is_object() ? feeData["delivery"] : Json{{"name", "Delivery Fee"}, {"kind", ""}};
    delivery["value"] = in.customer->fee;
    delivery["amount"] = in.customer->fee;
    feeData["delivery"] = delivery;
    fee["data"] = feeData;
    order["fee"] = fee;
  }

  // Other payload data is carried along, with the merged order put over the payload's own.
  Json data = payloadData;
  data["order"] = order;
  if (in.customer) data["customer"] = in.customer->toMap();
  out["data"] = data;
  return out;
}

}  // namespace kestrio::order_entry
