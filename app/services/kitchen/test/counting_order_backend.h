#pragma once
// An order backend for tests that numbers orders, takes every save and can refuse
// numbering, and an order session over it.
#include <QDir>
#include <memory>

#include "app/platform/local_box.h"
#include "app/state/orders/order_session.h"
#include "app/state/orders/order_backend.h"

namespace kestrio::testing {

class CountingOrderBackend final : public OrderBackend {
 public:
  int seq = 0;
  int saves = 0;
  int seqFailures = 0;    // this many next_daily_seq calls fail first
  int seqUnanswered = 0;  // this many next_daily_seq calls get no answer first

  QCoro::Task<OrderBackendResult> rpc(std::string function, Json params) override {
    if (function == "next_daily_seq") {
      if (seqUnanswered > 0) {
        --seqUnanswered;
        co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "no answer");
      }
      if (seqFailures > 0) {
        --seqFailures;
        co_return OrderBackendResult::failure(OrderBackendOutcome::failed, "numbering refused");
      }
      co_return OrderBackendResult::success(OrderBackendOutcome::ok, Json(++seq));
    }
    if (function == "upsert_order_if_version") {
      ++saves;
      Json row = params["p_row"];
      row["version"] = params["p_expected_version"].is_null() ? 1 : params["p_expected_version"].get<int>() + 1;
      Json answer = Json::object();
      answer["ok"] = true;
      answer["row"] = std::move(row);
      co_return OrderBackendResult::success(OrderBackendOutcome::ok, std::move(answer));
    }
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, Json::array());
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string, std::string, Json, std::string) override {
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, nullptr);
  }
};

// An order session of station "front" over the backend, with a workflow whose day
// starts at 03:00; the sender takes the lines its hold check releases.
inline std::unique_ptr<OrderSession> stationOrderSession(const QDir& dir, OrderBackend& backend, Clock& clock,
                                                         OrderSession::KitchenSender sender = {},
                                                         const QString& boxName = QStringLiteral("orders")) {
  OrderSession::Deps deps{backend,
                          [](const std::string& key) {
                            return key == "workflow" ? Json{{"data", {{"day_start", "03:00"}}}} : Json(nullptr);
                          },
                          [] { return std::string("front"); },
                          &clock,
                          nullptr,
                          std::move(sender),
                          {}};
  return std::make_unique<OrderSession>(LocalBox::openFile(dir.filePath(boxName + ".db"), boxName),
                                        "00000000-0000-0000-0000-000000000001", std::move(deps));
}

}  // namespace kestrio::testing
