#pragma once
// Turns one Zelmora order (as the pending list and the feed deliver it) into the
// system's order map, so that pricing and the incoming-order handler treat it like any
// other order. Pure: what it reads of the store comes in as values.
#include <string>

#include "app/domain/orders/order_temp.h"
#include "kestrio/json.h"

namespace kestrio {

struct ZelmoraTransformInput {
  OrderTemplateInput order;        // the template's store, station and documents
  Json settings = Json::object();  // the "zelmora" document's data.settings
  Json routing;                    // its data.menu_printer_routing: item id -> printer id(s)
  Json taxRate;                    // the "fees" document's data.tax
  std::string currentServer;       // the payment's cashier; empty when none
};

// Throws std::exception when a required part is missing (cartData, its Cart or Tax)
// or a value has the wrong kind (a customer field that is no text, an item that is no
// map). Texts are kept as received.
Json transformZelmoraOrder(const Json& zelmoraOrder, const ZelmoraTransformInput& in);

// "credit card" -> "CREDIT", any other method upper-cased.
std::string zelmoraPayMethod(const Json& paymentType);

}  // namespace kestrio
