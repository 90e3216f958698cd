#pragma once
// Guest orders as the backend builds them: from a guest's request only the choices a
// guest makes are read (lines by menu ids, counts and notes, the service, the time, the
// address, the tip, the guest's name and contact, payment ids), each checked; the
// database takes the submission in (who may write, what is new, how often) and the
// gateway writes the rest of the order from the store's own documents, prices it with
// the program's own pricing and stores it, all in one transaction. The quote and the
// card functions build the same order without storing it.
#include <optional>
#include <string>
#include <vector>

#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

// The largest body "submit_online_order" and "quote_online_order" take.
// A table's whole order comes back with each round: 300 lines as the stations store them fit.
inline constexpr std::size_t kGuestOrderBodyLimit = 2 * 1024 * 1024;
inline constexpr const char* kGuestOrderTooLarge = "the order is too large: please send fewer items at once";

// "rpc/submit_online_order" with its arguments (p_uuid, p_store_id, p_table_id, p_status,
// p_data, p_customer_phone, p_customer_name, p_submitted_at, p_table_token).
HttpResponse submitGuestOrder(Gateway& gw, const Caller& caller, const Json& args);
// "rpc/quote_online_order": the same arguments; the order as the submit would build and
// price it, nothing stored, so no sign-in is asked (the table's token still is); counted
// per caller and per order. `amount_due` is what the caller's card pays.
HttpResponse quoteGuestOrder(Gateway& gw, const Caller& caller, const Json& args);

// What the backend would charge for a guest order: `order` as the device is about to
// submit it, or the stored order when `order` is null; with `pendingId`, what that open
// hosted checkout pays (the lines held for it, `lineIds`). A web order without an owner is
// priced for the holder of its secret (`orderSecret`) or of its open checkout's id. Under
// the online cash discount the card price, `cdText` of it above the cash price. A refusal
// is the reply to send.
struct GuestAmountDue {
  std::optional<HttpResponse> refused;
  long long cents = 0;
  std::string text = "0.00";
  std::string cdText = "0.00";
  std::vector<std::string> lineIds;
  // Without `pendingId`: the lines the round adds, and the part of the due that pays what
  // the order already stored (the rest pays those lines).
  std::vector<std::string> newLineIds;
  long long storedCents = 0;
};
GuestAmountDue guestAmountDue(Gateway& gw, const Caller& caller, const std::string& storeId, const std::string& orderId,
                              const Json& order, const std::string& tableToken, const std::string& pendingId = {},
                              const std::string& orderSecret = {});

// A hosted checkout answered: settled once, the lines it priced released on approval,
// and both copies of its order priced again. The status, or none when it failed. An
// approval that met a closed, voided or removed check pays nothing there: `refunded` is
// set, the store was given a refund notice and the record reads "REFUNDED" in both copies.
// A checkout holding no line of an order that owes nothing is not approved: `refused`.
std::optional<std::string> settleGuestCheckout(Gateway& gw, const std::string& session, bool approved,
                                               bool* refunded = nullptr, bool* refused = nullptr);

// The caller's user id for the database's checks; none for anonymous callers.
std::optional<std::string> guestUserId(const Caller& caller);

}  // namespace kestrio::gateway
