#pragma once
// The store wallet's side of the gateway: the local stand-in of the hosted checkout of a
// points purchase, and the debit of a priced service used by the backend's own functions.
#include <optional>
#include <string>

#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

// "wallet-checkout" for a signed-in caller: a session on the local checkout page for
// the caller's pending payment record; the charge is the record's amount.
HttpResponse walletCheckout(Gateway& gw, const HttpRequest& req, const Caller& caller, const Json& body);

// "/checkout/<session>" when the session is a wallet purchase's; none otherwise.
std::optional<HttpResponse> walletCheckoutPage(Gateway& gw, const HttpRequest& req, const std::string& session);

}  // namespace kestrio::gateway
