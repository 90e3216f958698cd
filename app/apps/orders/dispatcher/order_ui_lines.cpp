#include "app/apps/orders/dispatcher/order_ui_lines.h"

#include <QString>
#include <cmath>

#include "app/domain/orders/line_edits.h"
#include "app/utils/json_text.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

std::string idText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  return {};
}

std::string idOf(const Json& line) {
  if (!line.is_object()) return {};
  auto it = line.find("id");
  return it == line.end() ? std::string() : idText(*it);
}

Json entry(const char* name, const char* value, const char* amount, const char* kind) {
  return Json{{"name", name}, {"value", value}, {"amount", amount}, {"kind", kind}};
}

Json& orderMap(Json& ticket) { return mapMember(mapMember(ticket, "data"), "order"); }

double numberOf(const Json& value) { return safeFloat(value, 0.0); }

// A charge block's pair: a percentage entry holds the rate, an amount entry the dollars;
// setting one leaves the other.
void writeCharge(Json& percentEntry, Json& amountEntry, bool isPercent, double value) {
  if (isPercent) {
    percentEntry["value"] = value > 0 ? rateText(value / 100) : "0.000";
    percentEntry["amount"] = "0.00";
  } else {
    amountEntry["amount"] = value > 0 ? moneyText(value) : "0.00";
    amountEntry["value"] = value > 0 ? rateText(value) : "0.000";
  }
}

void removeDiscountLines(Json& line) {
  Json subs = order_ui_dispatcher::_modsOf(line);
  Json kept = Json::array();
  for (const Json& mod : subs)
    if (!isDiscountLine(mod)) kept.push_back(mod);
  line["subs"] = std::move(kept);
}

}  // namespace

namespace order_ui_dispatcher {

Json _modsOf(const Json& line) {
  const Json& subs = jsonField(line, "subs");
  Json mods = Json::array();
  if (subs.is_array())
    for (const Json& mod : subs)
      if (mod.is_object()) mods.push_back(mod);
  return mods;
}

int _modIndexOf(const Json& mods, const std::optional<std::string>& id) {
  if (!id || !mods.is_array()) return -1;
  for (std::size_t i = 0; i < mods.size(); ++i)
    if (idOf(mods[i]) == *id && mods[i].contains("id")) return static_cast<int>(i);
  return -1;
}

}  // namespace order_ui_dispatcher

using order_ui_dispatcher::_modIndexOf;
using order_ui_dispatcher::_modsOf;

std::optional<LineSelection> selectionAbove(const Json& details, int index, const std::optional<std::string>& modId) {
  if (!details.is_array() || index < 0 || index >= static_cast<int>(details.size())) return std::nullopt;
  const Json& line = details[index];
  const Json mods = _modsOf(line);
  const int mi = _modIndexOf(mods, modId);
  if (mi == 0) return LineSelection{idOf(line), std::nullopt};
  if (mi > 0) {
    const std::string prev = idOf(mods[mi - 1]);
    if (prev.empty()) return std::nullopt;
    return LineSelection{idOf(line), prev};
  }
  if (index == 0) return std::nullopt;
  const Json& above = details[index - 1];
  const std::string aboveId = idOf(above);
  if (aboveId.empty()) return std::nullopt;
  const Json aboveMods = _modsOf(above);
  if (!aboveMods.empty()) {
    const std::string last = idOf(aboveMods.back());
    if (!last.empty()) return LineSelection{aboveId, last};
  }
  return LineSelection{aboveId, std::nullopt};
}

std::optional<LineSelection> selectionBelow(const Json& details, int index, const std::optional<std::string>& modId) {
  if (!details.is_array() || index < 0 || index >= static_cast<int>(details.size())) return std::nullopt;
  const int n = static_cast<int>(details.size());
  const Json& line = details[index];
  const Json mods = _modsOf(line);
  const int mi = _modIndexOf(mods, modId);
  auto nextLine = [&]() -> std::optional<LineSelection> {
    if (index >= n - 1) return std::nullopt;
    const std::string next = idOf(details[index + 1]);
    if (next.empty()) return std::nullopt;
    return LineSelection{next, std::nullopt};
  };
  if (mi < 0) {
    if (mods.empty()) return nextLine();
    const std::string first = idOf(mods.front());
    if (first.empty()) return std::nullopt;
    return LineSelection{idOf(line), first};
  }
  if (mi < static_cast<int>(mods.size()) - 1) {
    const std::string next = idOf(mods[mi + 1]);
    if (next.empty()) return std::nullopt;
    return LineSelection{idOf(line), next};
  }
  return nextLine();
}

std::optional<LineSelection> selectionAfterRemoval(const Json& details, int index) {
  if (!details.is_array() || details.empty()) return std::nullopt;
  const int n = static_cast<int>(details.size());
  const int p = std::clamp(index, 0, n - 1);
  const std::string id = idOf(details[p]);
  if (id.empty()) return std::nullopt;
  if (p == n - 1) {
    const Json mods = _modsOf(details[p]);
    if (!mods.empty()) {
      const std::string last = idOf(mods.back());
      if (!last.empty()) return LineSelection{id, last};
    }
  }
  return LineSelection{id, std::nullopt};
}

Json menuSettingsList(const Json& menuSettings, const char* key) {
  Json out = Json::array();
  const Json& list = jsonField(menuSettings, key);
  if (!list.is_array()) return out;
  for (const Json& item : list) {
    if (item.is_string()) out.push_back(item);
    else if (!item.is_null()) out.push_back(item.dump());
  }
  return out;
}

Json itemNoteLine(Json line, const std::string& orderId, std::int64_t micros, const EditedValues& v) {
  line["order_id"] = orderId;
  line["id"] = "note-" + std::to_string(micros);
  line["kind"] = "NOTE";
  line["name"] = v.name;
  line["count"] = numberText(Json(v.qty));
  line["unit_price"] = moneyText(v.price);
  line["tax"] = v.taxRate;
  return line;
}

Json orderNoteLine(Json line, std::int64_t micros, const EditedValues& v, Json kitchen, Json kds) {
  line["id"] = "note-" + std::to_string(micros);
  line["kind"] = "NOTE";
  for (const char* key : {"name", "lan2", "base_name", "base_lan2"}) line[key] = v.name;
  line["subs"] = Json::array();
  line["unit_price"] = moneyText(v.price);
  line["price"] = v.price;
  // A note counts whole times: halves round away from zero.
  line["count"] = std::to_string(static_cast<std::int64_t>(std::llround(v.qty)));
  line["tax"] = moneyText(v.taxRate);
  line["kitchen"] = std::move(kitchen);
  line["kds"] = std::move(kds);
  return line;
}

Json separatorLine(std::int64_t micros) {
  return Json{{"id", "line-" + std::to_string(micros)}, {"kind", "SEPARATOR"}, {"name", "---"}, {"mods", Json::array()}};
}

Json openItemLine(bool bar, std::int64_t micros, const EditedValues& v, Json kitchen, Json kds) {
  return Json{{"id", std::string(bar ? "openbar-" : "openfood-") + std::to_string(micros)},
              {"kind", bar ? "OPENBAR" : "OPENFOOD"},
              {"name", v.name},
              {"count", v.qty},
              {"unit_price", v.price},
              {"tax", v.taxRate},
              {"mods", Json::array()},
              {"kitchen", std::move(kitchen)},
              {"kds", std::move(kds)}};
}

void insertLineAfter(Json& ticket, int after, Json line) {
  Json& details = _ensureDetailsList(ticket);
  const int n = static_cast<int>(details.size());
  const int at = after < 0 ? n : std::min(after + 1, n);
  details.insert(details.begin() + at, std::move(line));
}

bool appendItemNote(Json& ticket, const std::string& lineId, Json note) {
  Json* line = findDetailInTicket(ticket, lineId);
  if (!line) return false;
  Json subs = (*line)["subs"].is_array() ? (*line)["subs"] : Json::array();
  subs.push_back(std::move(note));
  (*line)["subs"] = std::move(subs);
  return true;
}

Json* findTarget(Json& ticket, const std::string& lineId, const std::optional<std::string>& modId) {
  Json* line = findDetailInTicket(ticket, lineId);
  if (!line || !modId) return line;
  Json& subs = (*line)["subs"];
  if (!subs.is_array()) return nullptr;
  for (Json& mod : subs)
    if (mod.is_object() && mod.contains("id") && idOf(mod) == *modId) return &mod;
  return nullptr;
}

void applyItemEdit(Json& target, const EditedValues& v) {
  target["name"] = v.name;
  target["unit_price"] = v.price;
  target["count"] = v.qty;
  target["tax"] = v.taxRate;
}

bool isDiscountLine(const Json& mod) {
  if (!mod.is_object()) return false;
  const Json& node = jsonField(mod, "node");
  const Json& judged = node.is_object() ? node : mod;
  return jsonField(judged, "kind") == "DISC" && jsonField(judged, "type") == "CREDIT";
}

void applyLinePercent(Json& line, double percent) {
  if (percent > 0) {
    line["perc_disc"] = numberText(Json(percent));
    return;
  }
  line.erase("perc_disc");
  removeDiscountLines(line);
}

void applyLineAmount(Json& line, double amount, const std::string& orderId, Json tmpl) {
  removeDiscountLines(line);
  if (amount <= 0) return;
  line["subs"].push_back(discountEntry(line, amount, money(amount) + " OFF", orderId, std::move(tmpl)));
}

void applyOrderDiscount(Json& ticket, bool isPercent, double value) {
  Json& order = orderMap(ticket);
  const Json fresh{{"total", "0.00"}, {"data", Json::object()}};
  Json& disc = mapMember(order, "disc", fresh);
  Json& data = mapMember(disc, "data");
  // Both entries first: adding a key moves the members of an ordered map.
  mapMember(data, "dollar_disc", entry("Order $ Disc.", "0.000", "0.00", "$"));
  mapMember(data, "percentage_disc", entry("Order % Disc.", "0.000", "0.00", "%"));
  Json& dollar = data["dollar_disc"];
  Json& perc = data["percentage_disc"];
  writeCharge(perc, dollar, isPercent, value);
  order["order_discounted"] =
      numberOf(perc["value"]) > 0 || numberOf(dollar["amount"]) > 0 || numberOf(dollar["value"]) > 0;
}

void applyGratuity(Json& ticket, bool isPercent, double value) {
  Json& order = orderMap(ticket);
  Json& block = mapMember(order, "grat", Json{{"total", "0.00"}, {"data", Json::object()}});
  Json& data = mapMember(block, "data");
  // A missing entry starts as the template's, so its kind keeps the rate a rate.
  mapMember(data, "service_fee", entry("Service Fee", "0.000", "0.00", "%"));
  mapMember(data, "tip", entry("Tip", "0.000", "0.00", "$"));
  Json& fee = data["service_fee"];
  Json& tip = data["tip"];
  writeCharge(fee, tip, isPercent, value);
  block.erase("total");
}

void setTaxFree(Json& ticket, bool taxFree, const std::string& ein) {
  Json& order = orderMap(ticket);
  order["tax_free"] = taxFree;
  order["ein"] = ein;
}

}  // namespace kestrio
