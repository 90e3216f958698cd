#pragma once
// A scripted customer lookup: rows by phone, history rows, order rows and places
// replies, each answered after its own delay so tests can make replies overtake.
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <deque>
#include <map>

#include "app/services/customers/customer_lookup.h"

namespace kestrio::testing {

class FakeCustomerLookup final : public CustomerLookup {
 public:
  Json phoneRows = Json::array();
  Json historyRows = Json::array();
  std::map<std::string, Json> orderRows;  // missing: the read fails
  struct Reply {
    int delayMs = 0;
    Json body;
  };
  std::deque<Reply> placesReplies;  // answered in order; empty: the call fails
  std::vector<Json> placesRequests;
  QStringList phoneSearches, historySearches;

  QCoro::Task<LookupRows> customersByPhone(QString, QString digits) override {
    phoneSearches << digits;
    co_return LookupRows::success(LookupOutcome::ok, phoneRows);
  }
  QCoro::Task<LookupRows> orderHistory(QString, QString digits) override {
    historySearches << digits;
    co_return LookupRows::success(LookupOutcome::ok, historyRows);
  }
  QCoro::Task<LookupRows> orderRow(QString orderId) override {
    auto it = orderRows.find(orderId.toStdString());
    if (it == orderRows.end()) co_return LookupRows::failure(LookupOutcome::failed, "no such row");
    co_return LookupRows::success(LookupOutcome::ok, it->second);
  }
  QCoro::Task<PlacesResult> places(Json request) override {
    placesRequests.push_back(request);
    if (placesReplies.empty()) co_return PlacesResult::failure(LookupOutcome::failed, "offline");
    Reply reply = placesReplies.front();
    placesReplies.pop_front();
    if (reply.delayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(reply.delayMs));
    co_return PlacesResult::success(LookupOutcome::ok, PlacesAnswer{200, reply.body});
  }
};

inline Json routeReply(std::int64_t meters, const char* duration = "600s") {
  return Json{{"routes", Json::array({Json{{"distanceMeters", meters}, {"duration", duration}}})}};
}

}  // namespace kestrio::testing
