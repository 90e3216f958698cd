#pragma once
// An order backend for tests that forwards to one the test keeps, so the object under
// test can own its backend while the test still reads and changes the rows.
#include "app/state/orders/order_backend.h"

namespace kestrio::testing {

class ForwardingOrderBackend final : public OrderBackend {
 public:
  explicit ForwardingOrderBackend(OrderBackend& real) : real_(real) {}
  QCoro::Task<OrderBackendResult> rpc(std::string function, Json params) override {
    co_return co_await real_.rpc(std::move(function), std::move(params));
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string table, std::string columns, Json match,
                                            std::string orderBy) override {
    co_return co_await real_.selectOne(std::move(table), std::move(columns), std::move(match), std::move(orderBy));
  }

 private:
  OrderBackend& real_;
};

}  // namespace kestrio::testing
