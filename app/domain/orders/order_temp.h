#pragma once
// The first version of every order record: orders, ticket lines and payments start
// from these templates and overwrite what they know. Key order is part of the format
// (the box and the backend rows keep it), so the builders insert keys in a fixed order.
#include <QDateTime>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

// What an order is opened with: ids and the settings documents it copies from.
struct OrderTemplateInput {
  std::string storeId;
  std::string station;
  Json fees = Json::object();      // the fees document's `data`
  Json workflow = Json::object();  // the workflow document's `data`
  Json users = Json::object();     // the whole users document (its top-level `current_user`)
  QDateTime now = QDateTime::currentDateTime();
};

// "yyyy-MM-dd HH:mm:ss" local.
std::string localTimeText(const QDateTime& time);

// A fee switch by the name the fees page writes ("tax_style_1"), else the older name.
Json feesTaxStyle(const Json& fees, int which);

Json orderTemplate(const OrderTemplateInput& in);
// An order's `data.settings`: the fee and workflow switches its pricing reads, from the
// fees and workflow documents' `data`.
Json orderSettings(const Json& fees, const Json& workflow);
Json detailTemplate(const std::string& orderId, const QDateTime& now = QDateTime::currentDateTime());
// `context` supplies `station` and `current_user`.
Json payTemplate(const std::string& orderId, const Json& context, const QDateTime& now = QDateTime::currentDateTime());

// The cashier of a payment a guest makes on their own (the guest site's card, the hosted
// checkout, the backend's charge): no station or server takes it, so its record names
// the online channel that did rather than nobody.
inline constexpr const char* kGuestCashier = "Online";
// The context of such a payment for payTemplate: no station, the guest cashier.
Json guestPayContext();

}  // namespace kestrio
