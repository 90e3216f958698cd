#pragma once
// Who an order is for and where it goes, as the delivery customer page records it, and
// the order's data.customer maps made from it.
#include <string>

#include "kestrio/json.h"

namespace kestrio {

struct DeliveryCustomerInfo {
  std::string phone;  // as shown in the Phone field
  std::string name;
  std::string addr1;
  std::string city;
  std::string state;
  std::string zip;
  std::string custMsg;
  std::string pvtMsg;
  std::string fee;  // decimal text, "" for none
  std::string kind;

  // The phone with every non-digit removed.
  std::string normedPhone() const;
  // The order's data.customer: eleven text entries in a fixed order, values untrimmed.
  Json toMap() const;
  // Back from a data.customer map; missing or non-text values read as empty.
  static DeliveryCustomerInfo fromMap(const Json& map);

  bool operator==(const DeliveryCustomerInfo&) const = default;
};

// The record of an open order's customer (data.customer and the order's own keys), for
// editing it from the order's top bar.
DeliveryCustomerInfo customerInfoFromOrder(const Json& order);
// Writes an edited record back into the order: data.customer, the delivery fee line,
// cust_phone, cust_status and the kind.
void writeCustomerRecord(Json& order, const DeliveryCustomerInfo& info);

// Every character that is not an ASCII digit removed.
std::string digitsOnly(const std::string& text);

// "(555", "(555) 12", "(555) 123-4567" as the digits grow; "" for none.
std::string _formatUsPhone(const std::string& digits);

// The data.customer of a re-ordered new order, from the page's fields and kind.
Json reorderCustomerMap(const DeliveryCustomerInfo& fields, const std::string& kind);

}  // namespace kestrio
