#include "app/domain/orders/order_split_rules.h"

#include <QString>
#include <algorithm>
#include <map>

#include "app/domain/orders/auto_grat_helper.h"
#include "app/domain/orders/order_payment_utils.h"
#include "app/domain/orders/order_pricing.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::order_split {
namespace {

std::string upper(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed().toUpper().toStdString()
                           : std::string();
}

Json& listAt(Json& ticket, const char* key) {
  if (!ticket.is_object()) ticket = Json::object();
  Json& data = ticket["data"];
  if (!data.is_object()) data = Json::object();
  Json& list = data[key];
  if (!list.is_array()) list = Json::array();
  return list;
}

const Json& listOf(const Json& ticket, const char* key) {
  static const Json empty = Json::array();
  if (!ticket.is_object()) return empty;
  auto data = ticket.find("data");
  if (data == ticket.end() || !data->is_object()) return empty;
  auto list = data->find(key);
  return list != data->end() && list->is_array() ? *list : empty;
}

Json& splitsOf(Json& order) {
  Json& splits = order["splits"];
  if (!splits.is_array()) splits = Json::array();
  return splits;
}

std::string textOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

std::string suffixed(const Json& name, int n) {
  return (name.is_string() ? name.get<std::string>() : std::string()) + " 1/" + std::to_string(n);
}

// A gift-card line loads its card with its whole amount once it is paid, so it is never
// divided: each part would load the card again.
bool orderSplitRulesIsGiftCard(const Json& line) {
  return line.is_object() && upper(line.value("kind", Json())) == "GIFTCARD";
}

// A copy of a line is a line of its own: its id, and its uuid with it (a conflict review
// knows a line by its uuid), and its modifiers' ids under it.
void renameCopy(Json& copy, const std::string& id) {
  if (!copy.is_object()) return;
  copy["id"] = id;
  copy["uuid"] = id;
  if (auto subs = copy.find("subs"); subs != copy.end() && subs->is_array()) {
    int k = 0;
    for (Json& sub : *subs) {
      if (!sub.is_object()) continue;
      const std::string subId = id + "-m" + std::to_string(k++);
      sub["id"] = subId;
      sub["uuid"] = subId;
    }
  }
}

Json& orderBlock(Json& ticket) {
  Json& data = ticket["data"];
  if (!data.is_object()) data = Json::object();
  Json& order = data["order"];
  if (!order.is_object()) order = Json::object();
  return order;
}

}  // namespace

double quantityOf(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return parseDouble(QString::fromStdString(value.get<std::string>()).trimmed().toStdString()).value_or(0.0);
  return 0.0;
}

bool modsPricedPerLine(const Json& ticket) {
  // Read in place: the ticket views ask on every refresh.
  static const Json none;
  const auto member = [](const Json& map, const char* key) -> const Json& {
    if (!map.is_object()) return none;
    auto it = map.find(key);
    return it == map.end() ? none : *it;
  };
  const Json& data = member(ticket, "data");
  return safeBool(member(member(member(data, "settings"), "workflow"), "mod_individual_price")) ||
         safeBool(member(member(data, "order"), "mod_individual_price"));
}

void divideLine(Json& line, int n, bool modsPerLine) {
  line["count"] = quantityOf(line.value("count", Json())) / n;
  line["name"] = suffixed(line.value("name", Json()), n);
  const Json lan = line.value("lan", Json());
  if (lan.is_string() && !lan.get<std::string>().empty()) line["lan"] = suffixed(lan, n);
  // Pricing takes a line's dollar discount once for the whole line: each part takes its share.
  if (auto disc = line.find("disc"); disc != line.end() && !disc->is_null()) *disc = quantityOf(*disc) / n;
  // A modifier priced per unit goes with every unit, so it keeps its count; one priced
  // once per line (a credit, or every modifier with individually priced modifiers) is
  // divided like the line. A voided modifier counts per unit.
  if (auto subs = line.find("subs"); subs != line.end() && subs->is_array())
    for (Json& sub : *subs) {
      if (!sub.is_object()) continue;
      const std::string status = upper(sub.value("status", Json()));
      if (status == "VOID" || status == "TO_VOID") continue;
      if (modsPerLine || upper(sub.value("type", Json())) == "CREDIT")
        sub["count"] = quantityOf(sub.value("count", Json())) / n;
    }
}


void settleSplitRounding(Json& order, const Json& lines, int first, int last) {
  Json& splits = splitsOf(order);
  if (first < 0 || last >= static_cast<int>(splits.size()) || first > last) return;
  // The undivided lines with the tickets' charges together, priced as one ticket: what
  // the tickets come to unsplit.
  Json merged = splits[first];
  listAt(merged, "details") = lines.is_array() ? lines : Json::array();
  sumSplitCharges(merged, splits, first, last);
  calcPrices(merged, false);
  std::int64_t apart = 0;
  for (int t = first; t <= last; ++t) apart += dollarsToCents(readGrandTotal(splits[t]));
  const std::vector<std::int64_t> shares =
      centShares(dollarsToCents(readGrandTotal(merged)) - apart, last - first + 1);
  for (int t = first; t <= last; ++t) {
    const std::int64_t cents = shares[static_cast<std::size_t>(t - first)];
    if (cents == 0) continue;
    Json& block = orderBlock(splits[t]);
    block["split_round"] = centsToMoneyText(recordMoneyToCents(block.value("split_round", Json())) + cents);
    calcPrices(splits[t], false);
  }
}

void ensureOrig(Json& ticket) {
  if (ticket.contains("orig") && ticket["orig"].is_object() && !ticket["orig"].empty()) return;
  Json orig = ticket;
  orig.erase("orig");
  orig.erase("splits");
  ticket["orig"] = std::move(orig);
}

namespace {

double shareableAmount(const Json& ticket, const char* block, const char* key) {
  const Json* p = &ticket;
  for (const char* step : {"data", "order", block, "data", key}) {
    if (!p->is_object() || !p->contains(step)) return 0;
    p = &(*p)[step];
  }
  if (!p->is_object()) return 0;
  return safeFloat(p->contains("amount") ? (*p)["amount"] : p->value("value", Json()));
}

}  // namespace

void ensureSplitTickets(Json& ticket, int n) {
  ensureOrig(ticket);
  Json splits = ticket.contains("splits") && ticket["splits"].is_array() ? ticket["splits"] : Json::array();
  const std::string parent =
      ticket.contains("id") && !textOf(ticket["id"]).empty() ? textOf(ticket["id"]) : textOf(ticket.value("uuid", Json()));
  while (static_cast<int>(splits.size()) < n) {
    Json copy = Json::parse(ticket.dump());
    copy.erase("orig");
    copy.erase("splits");
    copy["id"] = parent + "-S" + std::to_string(splits.size() + 1);
    copy["parent_order_id"] = parent;
    if (!copy.contains("data") || !copy["data"].is_object()) copy["data"] = Json::object();
    copy["data"]["details"] = Json::array();
    copy["data"]["pay"] = Json::array();
    calcPrices(copy);  // the copy keeps the parent's build_no
    splits.push_back(std::move(copy));
  }
  // The fixed discount and the tip in whole cents, the remainder cents on the first
  // tickets, so the shares add up to what the order holds.
  const double d = shareableAmount(ticket, "disc", "dollar_disc");
  const double t = shareableAmount(ticket, "grat", "tip");
  const int c = static_cast<int>(splits.size());
  const std::vector<std::int64_t> dShares = centShares(dollarsToCents(d), c);
  const std::vector<std::int64_t> tShares = centShares(dollarsToCents(t), c);
  for (int i = 0; i < c; ++i) {
    Json& split = splits[i];
    split["split_index"] = i;
    split["num_of_split"] = c;
    if (d > 0) {
      const double share = centsToDollars(dShares[static_cast<std::size_t>(i)]);
      split["data"]["order"]["disc"]["data"]["dollar_disc"] = Json{{"amount", share}, {"value", share}};
    }
    if (t > 0) {
      const double share = centsToDollars(tShares[static_cast<std::size_t>(i)]);
      split["data"]["order"]["grat"]["data"]["tip"] = Json{{"amount", share}, {"value", share}};
    }
  }
  ticket["splits"] = std::move(splits);
}

void distributeEvenly(Json& order, int n, const std::function<std::string(int, int)>& makeId) {
  Json parts = Json::array();
  const bool modsPerLine = modsPricedPerLine(order);
  for (const Json& line : listOf(order, "details")) {
    Json part = line;
    if (part.is_object() && !orderSplitRulesIsGiftCard(part)) divideLine(part, n, modsPerLine);
    parts.push_back(std::move(part));
  }
  Json& splits = splitsOf(order);
  const int total = static_cast<int>(splits.size());
  const int first = std::max(total - n, 0);
  for (int t = total - 1; t >= first; --t) {
    Json& details = listAt(splits[t], "details");
    for (std::size_t k = 0; k < parts.size(); ++k) {
      // A gift-card line goes whole onto the first new ticket only.
      if (orderSplitRulesIsGiftCard(parts[k]) && t != first) continue;
      Json copy = parts[k];
      renameCopy(copy, makeId(t, static_cast<int>(k)));
      details.push_back(std::move(copy));
    }
    calcPrices(splits[t], false);
  }
  settleSplitRounding(order, listOf(order, "details"), first, total - 1);
  listAt(order, "details") = Json::array();
  calcPrices(order);
}

bool splitLineInPlace(Json& ticket, const std::string& detailId, int n,
                      const std::function<std::string(int, int)>& makeId) {
  Json& details = listAt(ticket, "details");
  for (std::size_t p = 0; p < details.size(); ++p) {
    if (!details[p].is_object() || details[p].value("id", Json()) != Json(detailId)) continue;
    if (orderSplitRulesIsGiftCard(details[p])) return false;
    divideLine(details[p], n, modsPricedPerLine(ticket));
    const Json divided = details[p];
    for (int i = 1; i < n; ++i) {
      Json copy = divided;
      renameCopy(copy, makeId(static_cast<int>(p), i));
      details.insert(details.begin() + static_cast<std::ptrdiff_t>(p) + i, std::move(copy));
    }
    return true;
  }
  return false;
}

void removeEmptySplits(Json& order) {
  Json& splits = splitsOf(order);
  for (std::size_t i = splits.size(); i-- > 0;) {
    bool approved = false;
    for (const Json& pay : listOf(splits[i], "pay"))
      if (pay.is_object() && upper(pay.value("status", Json())) == "APPROVED") approved = true;
    if (listOf(splits[i], "details").empty() && !approved) splits.erase(splits.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool paymentInForce(const Json& payment) {
  if (!payment.is_object()) return false;
  return upper(payment.value("status", Json())) == "APPROVED" && upper(payment.value("action", Json())) != "VOID" &&
         payment.value("voided", Json()) != Json(true);
}

bool splitsHavePaymentsInForce(const Json& order) {
  if (!order.is_object() || !order.contains("splits") || !order["splits"].is_array()) return false;
  for (const Json& split : order["splits"])
    for (const Json& pay : listOf(split, "pay"))
      if (paymentInForce(pay)) return true;
  return false;
}

bool masterHasPaymentsOutsideOrig(const Json& order) {
  const Json orig = order.is_object() ? order.value("orig", Json()) : Json();
  const Json& kept = orig.is_object() ? listOf(orig, "pay") : listOf(Json(), "pay");
  for (const Json& pay : listOf(order, "pay")) {
    if (!paymentInForce(pay)) continue;
    bool found = false;
    for (const Json& old : kept)
      if (old == pay || (old.is_object() && pay.contains("id") && old.value("id", Json()) == pay["id"])) found = true;
    if (!found) return true;
  }
  return false;
}

void combineSplits(Json& order) {
  // Both lists exist before either is held: adding a key moves its siblings.
  listAt(order, "details");
  listAt(order, "pay");
  splitsOf(order);
  Json& details = order["data"]["details"];
  Json& pay = order["data"]["pay"];
  for (const Json& split : order["splits"]) {
    for (const Json& line : listOf(split, "details")) details.push_back(line);
    for (const Json& p : listOf(split, "pay")) pay.push_back(p);
  }
  order["splits"] = Json::array();
}

void revertSplits(Json& order) {
  const Json orig = order.value("orig", Json());
  if (orig.is_object() && !orig.empty() && orig.contains("data")) {
    // The copy holds each payment as it was before the first split; a void or a tip
    // adjust made since is on its current record, on the master or a split ticket.
    std::map<std::string, Json> current;
    const auto collect = [&current](const Json& ticket) {
      for (const Json& p : listOf(ticket, "pay")) {
        const std::string id = p.is_object() ? textOf(p.value("id", Json())) : std::string();
        if (!id.empty()) current.emplace(id, p);
      }
    };
    collect(order);
    for (const Json& split : splitsOf(order)) collect(split);
    order["data"] = orig["data"];
    if (order["data"].is_object())
      if (auto pay = order["data"].find("pay"); pay != order["data"].end() && pay->is_array())
        for (Json& p : *pay) {
          const std::string id = p.is_object() ? textOf(p.value("id", Json())) : std::string();
          if (auto found = current.find(id); !id.empty() && found != current.end()) p = found->second;
        }
    order["splits"] = Json::array();
    return;
  }
  // Without the copy from before the first split, dropping the splits would lose their
  // lines; they come back to the master instead.
  splitsOf(order);
  Json& details = listAt(order, "details");
  for (const Json& split : order["splits"])
    for (const Json& line : listOf(split, "details")) details.push_back(line);
  order["splits"] = Json::array();
}

std::string orderIdOf(const Json& order) {
  if (!order.is_object()) return {};
  if (auto it = order.find("uuid"); it != order.end() && !it->is_null()) return textOf(*it);
  if (auto it = order.find("id"); it != order.end() && !it->is_null()) return textOf(*it);
  return {};
}

bool isMergeCandidate(const Json& order) {
  if (!order.is_object()) return false;
  const Json open = order.value("open", Json());
  if (!(open == Json(true) || open == Json(1))) return false;
  const std::string status = upper(order.value("status", Json()));
  if (status == "VOID" || status == "CLOSED") return false;
  for (const Json& pay : listOf(order, "pay"))
    if (paymentInForce(pay)) return false;
  return !splitsHavePaymentsInForce(order);
}

Json mergedLine(const Json& line, std::int64_t micros, std::size_t masterCount) {
  Json copy = line;
  renameCopy(copy, "merged-" + std::to_string(micros) + "-" + std::to_string(masterCount));
  return copy;
}

void writeGuests(Json& ticket, int adults, int kids, const Json& fees) {
  const int total = adults + kids;
  ticket["guest_count"] = total;
  ticket["guest_adults"] = adults;
  ticket["guest_kids"] = kids;
  Json& block = orderBlock(ticket);
  block["guest_count"] = total;
  block["guest_adults"] = adults;
  block["guest_kids"] = kids;
  applyAutoGratToOrder(fees.is_object() ? fees : Json::object(), total, block);
}

std::string houseName(const Json& houseData, const std::string& id) {
  if (!houseData.is_object()) return id;
  auto node = houseData.find(id);
  if (node == houseData.end() || !node->is_object() || !node->contains("name") || (*node)["name"].is_null()) return id;
  return textOf((*node)["name"]);
}

void writeTable(Json& ticket, const std::string& tableId, const std::string& roomId, const Json& houseData) {
  // The names go where the order's readers look: the kitchen ticket and the labels read
  // the top level, the facts read data.order.
  const std::string tableName = houseName(houseData, tableId);
  const std::string roomName = houseName(houseData, roomId);
  ticket["table_id"] = tableId;
  ticket["table_name"] = tableName;
  ticket["room_id"] = roomId;
  ticket["room_name"] = roomName;
  Json& order = orderBlock(ticket);
  order["table_id"] = tableId;
  order["table"] = tableName;
  order["room_id"] = roomId;
  order["room_name"] = roomName;
}

void writeServer(Json& ticket, const std::string& employeeId, const Json& employee) {
  const auto name = [&employee](const char* key) {
    return employee.is_object() && employee.contains(key) ? textOf(employee[key]) : std::string();
  };
  const std::string first = name("first_name");
  const std::string last = name("last_name");
  const Json server{{"id", employeeId}, {"first_name", first}, {"last_name", last}};
  const auto write = [&](Json& block) {
    block["server"] = server;
    block["server_id"] = employeeId;
    block["server_first_name"] = first;
    block["server_last_name"] = last;
  };
  write(ticket);
  // Held only after the top level is written: a key added there moves its members.
  write(orderBlock(ticket));
}

void onEveryTicket(Json& order, const std::function<void(Json&)>& edit) {
  edit(order);
  if (auto splits = order.find("splits"); splits != order.end() && splits->is_array())
    for (Json& split : *splits)
      if (split.is_object()) {
        edit(split);
        // Each ticket's facts (its names, its charges) follow the edit; the order is
        // priced after it by whoever saves it.
        const std::string build = split.contains("build_no") ? textOf(split["build_no"]) : std::string();
        calcPrices(split, false, build);
      }
}

}  // namespace kestrio::order_split
