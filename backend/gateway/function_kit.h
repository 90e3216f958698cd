#pragma once

#include <functional>
#include <optional>
#include <string>

#include "backend/gateway/gateway.h"
#include "backend/gateway/http_types.h"

// Small pieces the gateway's functions and their checkout pages share.
namespace kestrio::gateway {

// The refusal of a message when no delivery is set up: the developer outbox is off and
// no provider takes its place.
inline constexpr const char* kNoMessageProvider = "messages cannot be delivered: no message delivery is set up";
inline constexpr const char* kNoCardGateway = "card payments cannot be taken: no card gateway is set up";
inline constexpr const char* kNoKitchenHub = "KitchenHub cannot be reached: no KitchenHub client is set up";
inline constexpr const char* kNoInstagram = "Instagram posting is not set up";

// {"success": false, "error": message} with the status.
HttpResponse functionFailure(int status, const std::string& message);
// The body's text at key; "" when missing or not a text.
std::string bodyText(const Json& body, const char* key);
// Lower-case hex of that many random bytes from the system's generator.
std::string randomHex(int bytes);
// The text safe inside an HTML element or a quoted attribute.
std::string htmlEscape(const std::string& text);
// A page the browser shows as it is and never keeps.
HttpResponse htmlPage(int status, const std::string& html);
// Whether one more call under `key` stays within `limit` calls in the last `windowMs`
// milliseconds; the call is counted only when it does. Shared by every thread of the
// gateway, kept in memory.
bool takeFromWindow(const std::string& key, int limit, qint64 windowMs);
// One call of a caller (its client address) under a shared window: at most `perCaller`
// of the caller's own in the window; past the shared `ceiling`, only a caller with no
// call in the window is refused, so a crowd of new callers does not lock out the ones
// already being served. A call past either is not counted. An empty caller is a new one.
enum class WindowRefusal { None, Caller, Shared };
WindowRefusal takeFromSharedWindow(const std::string& shared, int ceiling, const std::string& caller, int perCaller,
                                   qint64 windowMs);

// What the local checkout page shows of one pending payment.
struct LocalCheckoutShown {
  std::string amount;  // "12.50"
  std::string what;    // a line under the amount, or ""
  std::string status;  // "PENDING" until settled
};
// The local checkout page of one session: the amount with Approve and Decline while it is
// pending, and a posted answer settled through `settle` (whether approved; the settled
// status, or nothing when it could not be settled, which shows `unsettled`).
HttpResponse localCheckoutPage(const HttpRequest& req, const LocalCheckoutShown& shown,
                               const std::function<std::optional<std::string>(bool approved)>& settle,
                               const HttpResponse& unsettled);
// Runs a settling procedure of (session, approved) that answers {"status": ...}.
std::optional<std::string> settleLocalCheckout(Gateway& gw, const std::string& sql, const std::string& session,
                                               bool approved);

}  // namespace kestrio::gateway
