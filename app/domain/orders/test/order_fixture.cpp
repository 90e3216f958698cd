/*
 * Builds order records for tests through chained calls and prices them on request. The constructor
 * lays out an order with no lines or payments and zero charges; the chained methods then write
 * into that one record and return the fixture. Call order matters in two places: a modifier goes
 * onto the line added last, and a split is priced at the moment it is added. Pricing works on a
 * copy, and the free functions at the end read parts of the result.
 */
#include "app/domain/orders/test/order_fixture.h"

#include "app/domain/orders/order_pricing.h"
#include "app/utils/json_utils.h"
#include "app/utils/money.h"

namespace kestrio::testing {
namespace {

// The value is a rate or a sum depending on the kind, "%" or "$"; the amount starts at zero.
Json entry(const char* name, const char* value, const char* kind) {
  return Json{{"name", name}, {"value", value}, {"amount", "0.00"}, {"kind", kind}};
}

// The charge blocks as a new order carries them.
Json templateOrder() {
  Json order = Json::object();
  order["liquor"] = "0.00";
  order["sub_total"] = "0.00";
  order["grand_total"] = "0.00";
  order["tax"] = {{"total", "0.00"},
                  {"data",
                   {{"tax", entry("Tax", "0.000", "%")},
                    {"tax2", entry("Tax", "0.000", "$")},
                    {"online", entry("Tax", "0.000", "$")},
                    {"liquor", entry("Liquor Tax", "0.000", "$")},
                    {"non_liquor", entry("Non Liquor Tax", "0.000", "$")},
                    {"grand", entry("Grand Tax", "0.000", "$")},
                    {"city", entry("City Tax", "0.000", "%")}}}};
  order["fee"] = {{"total", "0.00"},
                  {"data",
                   {{"fee", entry("Fee", "0.000", "$")},
                    {"pickup", entry("Pickup Fee", "0.00", "$")},
                    {"delivery", entry("Delivery Fee", "0.00", "$")},
                    {"delivery2", entry("Delivery Fee", "0.000", "%")},
                    {"plastic_bag", entry("Plastic Bag", "0.00", "$")},
                    {"service_fee", entry("Service Fee", "0.00", "$")},
                    {"service_fee2", entry("Service Fee", "0.000", "%")}}}};
  order["grat"] = {{"total", "0.00"},
                   {"data", {{"service_fee", entry("Service Fee", "0.00", "%")}, {"tip", entry("Tip", "0.000", "$")}}}};
  order["disc"] = {{"total", "0.00"},
                   {"data",
                    {{"dollar_disc", entry("Order $ Disc.", "0.000", "$")},
                     {"percentage_disc", entry("Order % Disc.", "0.000", "%")}}}};
  order["balance"] = "0.00";
  order["remaining"] = "0.00";
  // An empty Json is null, so this key and the tax rate below are present without a value, which
  // is not the same as being absent.
  order["enable_cd"] = Json();
  order["is_cd2"] = false;
  order["cd_rate_v"] = 0.0;
  order["tax_rate"] = Json();
  order["liquor_tax_rate"] = "0.00";
  order["state_tax_rate"] = "0.00";
  return order;
}

}  // namespace

OrderFixture::OrderFixture(const std::string& kind) {
  order_ = Json::object();
  order_["store_id"] = "store-1";
  order_["kind"] = kind;
  order_["uuid"] = "order-1";
  order_["status"] = "PENDING";
  order_["created_at"] = "2024-05-01 18:45:10";
  order_["daily_seq"] = -1;
  order_["y_m_d"] = "2024-05-01";
  order_["server_id"] = "";
  order_["data"] = {{"order", templateOrder()},
                    {"details", Json::array()},
                    {"pay", Json::array()},
                    {"customer", Json::object()},
                    {"settings", {{"fees", Json::object()}, {"workflow", Json::object()}}}};
  order_["splits"] = Json::array();
  order_["split_idx"] = -1;
  order_["kh_doordash"] = false;
}

OrderFixture& OrderFixture::fee(const std::string& key, Json value) {
  order_["data"]["settings"]["fees"][key] = std::move(value);
  return *this;
}

OrderFixture& OrderFixture::workflow(const std::string& key, Json value) {
  order_["data"]["settings"]["workflow"][key] = std::move(value);
  return *this;
}

// Replaces the whole member: passing a map for a charge block drops the template's entries in it.
// To change one entry, use charge.
OrderFixture& OrderFixture::order(const std::string& key, Json value) {
  order_["data"]["order"][key] = std::move(value);
  return *this;
}

OrderFixture& OrderFixture::top(const std::string& key, Json value) {
  order_[key] = std::move(value);
  return *this;
}

OrderFixture& OrderFixture::customer(const std::string& key, Json value) {
  order_["data"]["customer"][key] = std::move(value);
  return *this;
}

OrderFixture& OrderFixture::line(double unitPrice, const std::string& tax, double count, Json extra) {
  // Lines, modifiers and payments draw on one counter, so a line, its modifier and the next line
  // get three consecutive numbers under different prefixes. A test that names an id must count all
  // of them.
  const std::string id = "detail-" + std::to_string(nextId_++);
  // Money and counts are stored as texts. A whole count such as 2 is written without decimals,
  // while 1.5 is written with three.
  Json line = {{"id", id},
               {"type", "DEBIT"},
               {"kind", "ITEM"},
               {"status", "PENDING"},
               {"name", "Item " + id},
               {"unit_price", moneyText(unitPrice)},
               {"count", fixedText(count, count == static_cast<long long>(count) ? 0 : 3)},
               {"tax", tax},
               {"subs", Json::array()},
               {"extra_dollar", "0"},
               {"hold_till", ""}};
  // The extra fields are merged into the defaults before the line is stored, so a test states only
  // what matters to it.
  order_["data"]["details"].push_back(deepMerge(line, extra));
  return *this;
}

OrderFixture& OrderFixture::modifier(double price, Json extra) {
  // At least one line must have been added before, since the modifier is attached to the last
  // element of this array.
  Json& lines = order_["data"]["details"];
  Json mod = {{"id", "mod-" + std::to_string(nextId_++)},
              {"type", "DEBIT"},
              {"status", "PENDING"},
              {"unit_price", moneyText(price)},
              {"count", "1"}};
  lines.back()["subs"].push_back(deepMerge(mod, extra));
  return *this;
}

OrderFixture& OrderFixture::charge(const std::string& block, const std::string& key, const std::string& kind,
                                   double value) {
  // Indexing creates the block, its data and the key when they are absent, so a charge the
  // template lacks can be added too.
  Json& e = order_["data"]["order"][block]["data"][key];
  // A new entry is named after its key; an existing one keeps its name and amount, and only its
  // value and kind change.
  if (!e.is_object()) e = {{"name", key}, {"amount", "0.00"}};
  // A percentage gets three decimals, so 8.25 is stored as "8.250"; a dollar value is written as
  // money.
  e["value"] = kind == "%" ? fixedText(value, 3) : moneyText(value);
  e["kind"] = kind;
  return *this;
}

// Without extra fields this is an approved sale with no tip; other states are set through extra.
OrderFixture& OrderFixture::payment(const std::string& method, double amount, Json extra) {
  Json pay = {{"type", "DEBIT"},
              {"id", "pay-" + std::to_string(nextId_++)},
              {"status", "APPROVED"},
              {"last4", ""},
              {"action", "SALE"},
              {"method", method},
              {"amount", moneyText(amount)},
              {"tip", "0.00"},
              {"cd", "0.00"},
              {"subs", Json::array()}};
  order_["data"]["pay"].push_back(deepMerge(pay, extra));
  return *this;
}

OrderFixture& OrderFixture::split(const OrderFixture& ticket) {
  // The split holds a priced copy, made as a non-root ticket. Later changes to the fixture passed
  // in do not reach it, so finish that one first.
  Json s = ticket.priced(false);
  // Both the id and the index come from the number of splits so far, so they are set before the
  // push: the first is "split-0" with index 0.
  s["id"] = "split-" + std::to_string(order_["splits"].size());
  s["split_index"] = order_["splits"].size();
  order_["splits"].push_back(std::move(s));
  return *this;
}

Json OrderFixture::priced(bool isRoot) const {
  // calcPrices changes the record it is given, so it gets a copy. The fixture stays unpriced and
  // can be extended and priced again.
  Json copy = order_;
  calcPrices(copy, isRoot);
  return copy;
}

// These return references into the ticket, so keep the result of priced in a variable while they
// are used. A missing member throws instead of reading as null; the constructor sets no facts, so
// factsOf fails on an order that has not been given any.
const Json& orderOf(const Json& ticket) { return ticket.at("data").at("order"); }
const Json& factsOf(const Json& ticket) { return ticket.at("facts"); }
const Json& lineAt(const Json& ticket, std::size_t index) { return ticket.at("data").at("details").at(index); }

}  // namespace kestrio::testing
