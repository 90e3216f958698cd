#pragma once
// Local stand-ins of the card gateways the guest pages pay through: a hosted checkout
// with its own page on this gateway, and a card charge decided by a table of test cards.
// Nothing leaves the machine; a card number or security code is never stored or logged.
#include <optional>
#include <string>

#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

// "codepay-checkout" and "magensa-checkout": their bodies as the guest pages send them.
// Both charge the backend's amount due of the order they name, never the device's figure.
HttpResponse codePayCheckout(Gateway& gw, const Caller& caller, const Json& body);
HttpResponse magensaCheckout(Gateway& gw, const Caller& caller, const Json& body);
// Null when the store takes guest orders (it publishes an online record).
std::optional<HttpResponse> refuseUnpublishedStore(Gateway& gw, const Json& body);
// "/checkout/<session>": the page (GET) and its answer (POST "approve" or "decline").
HttpResponse handleCheckoutPage(Gateway& gw, const HttpRequest& req);

// The test cards: approved, declined with a message, or unknown (declined too).
struct TestCardAnswer {
  bool approved = false;
  std::string message;
};
TestCardAnswer testCardAnswer(const std::string& number);
// The card checks of the guest card form, on the backend side; empty when the card passes.
std::string cardProblem(const std::string& number, const std::string& expiration, const std::string& cvv,
                        const std::string& holder);

}  // namespace kestrio::gateway
