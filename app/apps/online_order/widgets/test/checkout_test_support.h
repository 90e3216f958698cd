/*
 * Stands in for the guest backend and builds route and place bodies in the shape the checkout
 * reads. A test fills the replies by action, runs the checkout, then asks count and last what was
 * sent. The two builders at the end make bodies to put in that table.
 */
#pragma once
// The checkout tests' guest backend: "google-places-proxy" answered by action from a
// table, each call's body kept; a missing answer fails the call, as a network error does.
#include <QCoro/QCoroTimer>
#include <map>
#include <vector>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"

namespace kestrio::testing {

class CheckoutFakePlaces final : public GuestPaymentBackend {
 public:
  std::map<std::string, Json> replies;  // by action: the reply body
  std::vector<Json> bodies;
  // Read again every 5 ms, so clearing it lets the waiting calls go on.
  bool hold = false;  // replies wait until released

  // Not a coroutine, so it throws at the call itself and not when the task is awaited.
  QCoro::Task<Json> rpc(QString function, Json) override {
    throw std::runtime_error("no procedure " + function.toStdString());
  }
  QCoro::Task<Reply> invoke(QString function, Json body) override {
    if (function != "google-places-proxy") throw std::runtime_error("unknown function");
    // Kept before the wait and the lookup, so held and failed calls count too.
    bodies.push_back(body);
    while (hold) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    auto it = replies.find(body.value("action", std::string()));
    if (it == replies.end()) throw std::runtime_error("http 500");
    Reply r{200, it->second};
    co_return r;
  }
  int count(const std::string& action) const {
    int n = 0;
    for (const Json& b : bodies) n += b.value("action", std::string()) == action;
    return n;
  }
  // Searches from the newest body back; a null Json means the action was never sent.
  Json last(const std::string& action) const {
    for (auto it = bodies.rbegin(); it != bodies.rend(); ++it)
      if (it->value("action", std::string()) == action) return *it;
    return nullptr;
  }
};

inline Json checkoutRoute(std::int64_t meters, const char* duration) {
  return Json{{"routes", Json::array({Json{{"distanceMeters", meters}, {"duration", duration}}})}};
}

// The flags leave out the house number or the postal code, for addresses that are not complete.
inline Json checkoutPlace(bool withNumber, bool withZip) {
  Json c = Json::array();
  const auto add = [&](const char* l, const char* s, const char* type) {
    c.push_back(Json{{"long_name", l}, {"short_name", s}, {"types", Json::array({type, "political"})}});
  };
  if (withNumber) add("12", "12", "street_number");
  add("Oak Avenue", "Oak Ave", "route");
  add("Springfield", "Springfield", "locality");
  add("Illinois", "IL", "administrative_area_level_1");
  if (withZip) add("62704", "62704", "postal_code");
  return Json{{"status", "OK"}, {"result", {{"address_components", c}}}};
}

}  // namespace kestrio::testing
