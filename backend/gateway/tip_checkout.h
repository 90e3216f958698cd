#pragma once
// "tip-checkout": a guest's tip on an order of a store, from the receipt's tip page.
// Magensa tips are charged at once with the test cards; CodePay tips wait on a session of
// the local checkout page, whose answer settles them.
#include <optional>
#include <string>

#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

HttpResponse tipCheckout(Gateway& gw, const Json& body);
// The checkout page of a CodePay tip's session; none when the session is not a tip's.
std::optional<HttpResponse> tipCheckoutPage(Gateway& gw, const HttpRequest& req, const std::string& session);
// The tip charged and stored: the body's amount rounded to the cent, halves away from
// zero; none when it is no number, not finite, or not above 0 once rounded.
std::optional<long long> tipCents(const Json& amount);

}  // namespace kestrio::gateway
