/*
 * Keeps a self-service order screen tied to the table its station is mapped to. Store, order and
 * settings notifications lead to one load, which reads the binding, schedules a sync if there is a
 * draft, and otherwise tries to adopt the table's open order. The sync runs later from the event
 * loop and edits the draft, which raises another notification; finding the binding already applied
 * ends that cycle. New drafts get the table through two hooks set on the state.
 */
#include "app/apps/tableside/order/table_side_binding.h"

#include <QTimer>

#include "app/apps/kiosk/order/self_service_order_state.h"
#include "app/state/house_settings_session.h"
#include "app/state/orders/order_session.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {

// The state is the QObject parent and so owns this object. The hooks read binding_ when they are
// called, so they follow later changes of the table.
TableSideBinding::TableSideBinding(SelfServiceOrderState& state) : QObject(&state), state_(state) {
  state_.draftTableKeys = [this] {
    Json keys = Json::object();
    if (!binding_) return keys;
    keys["table_id"] = binding_->tableId;
    keys["table"] = binding_->tableName;
    keys["table_name"] = binding_->tableName;
    keys["room_id"] = binding_->roomId.value_or("");
    keys["room_name"] = binding_->roomName.value_or("");
    return keys;
  };
  state_.afterDraftCreated = [this](std::string orderId) { return _syncCustomerToDraftOrder(std::move(orderId)); };
  const OrderPageEnv& env = state_.env();
  if (env.store) connect(env.store, &StoreContext::changed, this, [this] { didChangeDependencies(); });
  if (env.orders) connect(env.orders, &BaseOrderSession::ordersChanged, this, [this] { didChangeDependencies(); });
  // The station's table can arrive after the page opened: the document read from the
  // box or pulled from the other stations, or saved on the admin page.
  if (env.store) {
    connect(&env.store->documents().tableSideAdmin(), &SettingSession::changed, this,
            [this] { didChangeDependencies(); });
    connect(&env.store->documents().house(), &SettingSession::changed, this, [this] { didChangeDependencies(); });
  }
}

void TableSideBinding::_loadTableFromSettings() {
  StoreContext* store = state_.env().store;
  if (!store) return;
  const std::string station = store->station().value_or(QString()).toStdString();
  SettingSession* admin = store->session("table_side_admin");
  if (!admin) return;
  HouseSettingsSession& house = store->documents().house();
  const tableside::HouseLookup lookup{[&house](const std::string& id) { return house.getTableName(id); },
                                      [&house](const std::string& id) { return house.getRoomInfoForTable(id); }};
  auto found = tableside::bindingFor(admin->curr({"data", "table_map"}), station, lookup);
  // Without an entry for the station the last binding stays in place and no change is announced.
  if (!found) return;
  binding_ = std::move(found);
  emit state_.changed();
  // Comes before the adoption, so the load that adopts an order finds no draft here and schedules
  // nothing; a later load does.
  _scheduleCustomerSync();
  _loadExistingOrderForTable(binding_->tableId);
}

void TableSideBinding::_loadExistingOrderForTable(const std::string& tableId) {
  if (tableId.empty() || state_.draftOrderId() || !state_.env().orders) return;
  if (auto id = tableside::openOrderForTable(state_.env().orders->all(), tableId)) state_.adoptDraft(*id);
}

void TableSideBinding::_scheduleCustomerSync() {
  const auto draft = state_.draftOrderId();
  // One pending sync serves a burst of notifications: three loads in a row start one edit.
  if (!draft || draft->empty() || _customerSyncScheduled) return;
  _customerSyncScheduled = true;
  // With this as its context the timer does not fire once the binding is destroyed. The id is
  // copied, so the sync stays with the draft it was scheduled for.
  QTimer::singleShot(0, this, [this, id = *draft] { state_.start(QStringLiteral("tableside_sync"), runScheduledSync(id)); });
}

QCoro::Task<> TableSideBinding::runScheduledSync(std::string orderId) {
  // Cleared before the first suspension, so a change that arrives during the edit can schedule
  // another sync.
  _customerSyncScheduled = false;
  OrderSession* orders = state_.env().orders;
  // Every sync is itself a change of the orders, which loads the binding again: a
  // draft that already carries the binding is left alone.
  if (!orders) co_return;
  if (const auto order = orders->snapshot(orderId); order && tableside::bindingApplied(*order, binding_)) co_return;
  // This object may be destroyed while the edit is suspended, so the error path checks the pointer
  // before it touches state_.
  QPointer<TableSideBinding> self(this);
  try {
    co_await _syncCustomerToDraftOrder(orderId);
  } catch (const std::exception& e) {
    if (self) state_.env().snack(QStringLiteral("Failed to update ticket: %1").arg(QString::fromUtf8(e.what())),
                                 std::nullopt, 2000);
  }
}

// The edit carries a copy of the binding, so a table change while it waits does not alter what is
// written. Without a binding it writes empty table keys.
QCoro::Task<> TableSideBinding::_syncCustomerToDraftOrder(std::string orderId) {
  OrderSession* orders = state_.env().orders;
  if (!orders) co_return;
  // Named, not a temporary of the co_await: the compiler would destroy its capture twice.
  BaseOrderSession::EditFn edit = [binding = binding_](Json& order) { tableside::applyBinding(order, binding); };
  co_await orders->editOrder(orderId, std::move(edit));
}

}  // namespace kestrio
