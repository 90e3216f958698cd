#pragma once
// The places function as the local gateway answers it, from its fixture of addresses,
// unless a test scripts the next answers; every request is kept.
#include <deque>
#include <optional>
#include <vector>

#include "app/services/customers/customer_lookup.h"
#include "backend/gateway/places_proxy.h"

namespace kestrio::testing {

class ProxyPlaces final : public CustomerLookup {
 public:
  std::vector<Json> requests;
  std::deque<std::optional<Json>> scripted;  // none in a slot: the call fails

  QCoro::Task<LookupRows> customersByPhone(QString, QString) override {
    co_return LookupRows::success(LookupOutcome::ok, Json::array());
  }
  QCoro::Task<LookupRows> orderHistory(QString, QString) override {
    co_return LookupRows::success(LookupOutcome::ok, Json::array());
  }
  QCoro::Task<LookupRows> orderRow(QString) override { co_return LookupRows::failure(LookupOutcome::failed, "none"); }
  QCoro::Task<PlacesResult> places(Json request) override {
    requests.push_back(request);
    if (!scripted.empty()) {
      std::optional<Json> next = scripted.front();
      scripted.pop_front();
      if (!next) co_return PlacesResult::failure(LookupOutcome::failed, "offline");
      co_return PlacesResult::success(LookupOutcome::ok, PlacesAnswer{200, *next});
    }
    const gateway::PlacesReply reply = gateway::placesProxy(request);
    co_return PlacesResult::success(LookupOutcome::ok, PlacesAnswer{reply.status, reply.body});
  }
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (const Json& r : requests) out.push_back(r.value("action", ""));
    return out;
  }
};

}  // namespace kestrio::testing
