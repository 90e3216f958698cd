#pragma once
// Turns one KitchenHub order payload (the raw_payload of a kh_orders row) into the
// system's order map. KitchenHub orders are paid by the delivery provider: amounts are
// copied as given and one approved payment covers the total. Pure: what it reads of
// the store comes in as values.
#include <QDateTime>
#include <string>

#include "app/domain/orders/order_temp.h"
#include "kestrio/json.h"

namespace kestrio {

struct KhTransformInput {
  OrderTemplateInput order;  // the template's store, station and documents
  std::string station;       // the receiving station: cashier and payment station
  Json workflow;             // the "workflow" document's data; null when there is none
  Json kitchen;              // "thirdparty" data.settings.kitchen: printer id -> item ids
};

// Throws std::exception when `order` or `provider` is missing, a time cannot be read,
// an item or option is no map, a quantity is no whole number, or a price that must be
// a number is not ("Invalid double"). Texts are kept as received.
Json transformKhOrder(const Json& payload, const KhTransformInput& in);

// "yyyy-MM-dd HH:mm:ss" of a local time.
std::string khFormatDateTime(const QDateTime& local);

}  // namespace kestrio
