#pragma once
// Stand-ins the order-screen tests share: a backend that only hands out daily numbers,
// and a snack sink that records what it was asked to show.
#include <QStringList>

#include "app/state/orders/order_backend.h"
#include "app/state/store/snack.h"

namespace kestrio::testing {

// Hands out daily numbers; every other call finds no backend.
class NumberingBackend final : public OrderBackend {
 public:
  int next = 1;
  bool unreachable = false;  // the numbers too are out of reach
  QCoro::Task<OrderBackendResult> rpc(std::string function, Json) override {
    if (function == "next_daily_seq" && !unreachable)
      co_return OrderBackendResult::success(OrderBackendOutcome::ok, Json(next++));
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string, std::string, Json, std::string) override {
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
  }
};

class RecordingSnacks final : public SnackSink {
 public:
  QStringList messages;
  void showSnackBar(SnackBar snack) override { messages << snack.message; }
};

}  // namespace kestrio::testing
