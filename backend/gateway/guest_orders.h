#pragma once
// Guest orders as the backend takes them: the order is checked and merged by the
// database, priced here with the program's own pricing (every new line built again from
// the published menu), then stored, all in one transaction. The card functions ask the
// same pricing for the amount they charge.
#include <optional>
#include <string>

#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

// "rpc/submit_online_order" with its arguments (p_uuid, p_store_id, p_table_id, p_status,
// p_data, p_customer_phone, p_customer_name, p_submitted_at, p_table_token).
HttpResponse submitGuestOrder(Gateway& gw, const Caller& caller, const Json& args);

// What the backend would charge for a guest order: `order` as the device is about to
// submit it, or the stored order when `order` is null. A refusal is the reply to send.
struct GuestAmountDue {
  std::optional<HttpResponse> refused;
  long long cents = 0;
  std::string text = "0.00";
};
GuestAmountDue guestAmountDue(Gateway& gw, const Caller& caller, const std::string& storeId,
                              const std::string& orderId, const Json& order, const std::string& tableToken);

// The caller's user id for the database's checks; none for anonymous callers.
std::optional<std::string> guestUserId(const Caller& caller);

}  // namespace kestrio::gateway
