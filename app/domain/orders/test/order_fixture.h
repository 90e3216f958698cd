#pragma once
// Orders for tests, built one step at a time from the record shapes: an order from a
// minimal template, then lines, discounts, payments and split tickets. Each fixture
// holds only what its test needs.
#include <string>

#include "kestrio/json.h"

namespace kestrio::testing {

class OrderFixture {
 public:
  // A root ticket of the kind, with the template's charge blocks and an empty
  // settings snapshot.
  explicit OrderFixture(const std::string& kind = "dinein");

  // Settings snapshot entries (data.settings.fees / .workflow) and data.order fields.
  OrderFixture& fee(const std::string& key, Json value);
  OrderFixture& workflow(const std::string& key, Json value);
  OrderFixture& order(const std::string& key, Json value);
  OrderFixture& top(const std::string& key, Json value);
  OrderFixture& customer(const std::string& key, Json value);

  // A line with price and tax group; `extra` is merged into the line last.
  OrderFixture& line(double unitPrice, const std::string& tax = "0.00", double count = 1, Json extra = Json::object());
  // A modifier on the last line.
  OrderFixture& modifier(double price, Json extra = Json::object());

  // Charge block entries: `block` is "fee", "grat" or "disc"; kind "$" or "%".
  OrderFixture& charge(const std::string& block, const std::string& key, const std::string& kind, double value);
  OrderFixture& dollarDiscount(double amount) { return charge("disc", "dollar_disc", "$", amount); }
  OrderFixture& percentDiscount(double rate) { return charge("disc", "percentage_disc", "%", rate); }

  // An approved payment (method "CASH", "CREDIT", ...); `extra` is merged last.
  OrderFixture& payment(const std::string& method, double amount, Json extra = Json::object());

  // A split ticket, priced on its own, appended to `splits`.
  OrderFixture& split(const OrderFixture& ticket);

  const Json& json() const { return order_; }
  // The fixture priced as a root ticket (or a split ticket).
  Json priced(bool isRoot = true) const;

 private:
  Json order_;
  int nextId_ = 1;
};

// `data.order`, `facts` and the line list of a ticket.
const Json& orderOf(const Json& ticket);
const Json& factsOf(const Json& ticket);
const Json& lineAt(const Json& ticket, std::size_t index);

}  // namespace kestrio::testing
