#pragma once
// An offline order session over a throwaway box, holding fixture orders, for the
// ticket view tests, screenshots and benchmarks.
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/apps/orders/ticket/ticket_view_env.h"
#include "app/domain/orders/test/order_fixture.h"
#include <functional>
#include <optional>

namespace kestrio {
class OrderBackend;
class OrderSession;
class SettingSession;
}

namespace kestrio::testing {

class TicketViewStage {
 public:
  TicketViewStage();
  ~TicketViewStage();

  // The priced fixture, with `top` laid over it, held as a synced order; its id.
  std::string put(const OrderFixture& fixture, const Json& top = Json::object());
  // An order map held as it is (not repriced).
  std::string putRaw(Json order);
  void edit(const std::string& id, std::function<void(Json&)> fn, int idx = -1);
  void select(const std::string& id, const std::string& lineId, std::optional<std::string> modId = {});

  OrderSession& session() { return *session_; }
  // Writes into the documents' current copies; their listeners hear of it.
  void setWorkflow(const Json& data);
  void setMenuDisplay(const Json& data);
  const TicketViewEnv& env() const { return env_; }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<OrderBackend> backend_;
  std::unique_ptr<OrderSession> session_;
  std::unique_ptr<SettingSession, void (*)(SettingSession*)> workflow_, menu_;
  TicketViewEnv env_;
};

}  // namespace kestrio::testing
