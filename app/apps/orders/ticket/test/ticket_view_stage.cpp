#include "app/apps/orders/ticket/test/ticket_view_stage.h"

#include <stdexcept>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"

namespace kestrio::testing {
// In their own unit: the settings and the order session headers cannot meet in one.
SettingSession* newSettingSession(const char* key);
void deleteSettingSession(SettingSession* session);

namespace {

class OfflineBackend final : public OrderBackend {
 public:
  QCoro::Task<OrderBackendResult> rpc(std::string, Json) override {
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string, std::string, Json, std::string) override {
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
  }
};

}  // namespace

TicketViewStage::TicketViewStage()
    : backend_(std::make_unique<OfflineBackend>()),
      workflow_(newSettingSession("workflow"), &deleteSettingSession),
      menu_(newSettingSession("menu"), &deleteSettingSession) {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  auto box = LocalBox::openFile(dir_.filePath("box.sqlite"), "box");
  OrderSession::Deps deps{*backend_, [](const std::string&) { return Json(nullptr); }, [] { return std::string(); },
                          nullptr, nullptr, {}, {}};
  session_ = std::make_unique<OrderSession>(box, "store-1", std::move(deps));
  (void)awaitTask(session_->load());
  env_.orders = session_.get();
  env_.workflow = workflow_.get();
  env_.menu = menu_.get();
}

TicketViewStage::~TicketViewStage() = default;

std::string TicketViewStage::put(const OrderFixture& fixture, const Json& top) {
  Json order = fixture.priced();
  for (const auto& [k, v] : top.items()) order[k] = v;
  return putRaw(std::move(order));
}

std::string TicketViewStage::putRaw(Json order) {
  const std::string id = order["uuid"];
  QCoro::waitFor(session_->addToSynced(id, std::move(order)));
  return id;
}

void TicketViewStage::edit(const std::string& id, std::function<void(Json&)> fn, int idx) {
  QCoro::waitFor(session_->editOrder(id, std::move(fn), idx));
}

void TicketViewStage::select(const std::string& id, const std::string& lineId, std::optional<std::string> modId) {
  QCoro::waitFor(session_->focusItem(lineId, id, -1, std::move(modId)));
}

}  // namespace kestrio::testing
