/*
 * Stands in for the backend with public fields that a test sets before the call and reads after
 * it. Each method returns the matching field without awaiting anything, so no network is involved,
 * and the store and organisation ids are ignored.
 */
#pragma once
// The marketing screens' backend as fixtures: rows handed back as given, calls recorded
// with their requests and answered as told.
#include <optional>
#include <vector>

#include "app/apps/marketing/marketing_remote.h"

namespace kestrio::marketing::testing {

class FakeMarketingRemote : public MarketingRemote {
 public:
  // Empty lists mean a successful load without rows; setting a field to std::nullopt plays a
  // failed load instead.
  std::optional<std::vector<Json>> customerRows = std::vector<Json>{};
  std::optional<std::vector<Json>> couponRows = std::vector<Json>{};
  std::optional<std::vector<Json>> logRows = std::vector<Json>{};
  MarketingCall answer{true, Json{{"success", true}, {"sent", 1}, {"failed", 0}}, {}};
  struct Invoked {
    QString function;
    Json body;
  };
  std::vector<Invoked> invoked;
  int logReads = 0;

  QCoro::Task<std::optional<std::vector<Json>>> customers(QString) override { co_return customerRows; }
  QCoro::Task<std::optional<std::vector<Json>>> coupons(QString, QString) override { co_return couponRows; }
  QCoro::Task<std::optional<std::vector<Json>>> campaignLog(QString) override {
    ++logReads;
    co_return logRows;
  }
  QCoro::Task<MarketingCall> invoke(QString function, Json body) override {
    // Recorded before answering, so a request is kept even when answer is set to a failure.
    invoked.push_back({function, body});
    co_return answer;
  }
};

}  // namespace kestrio::marketing::testing
