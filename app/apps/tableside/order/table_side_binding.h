#pragma once
// Binds a tableside order screen to the station's table: reads the binding whenever the
// store or its orders change, takes over the table's open order as the draft, and
// writes the table and room into the draft.
#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>
#include <string>

#include "app/apps/tableside/order/table_binding_rules.h"

namespace kestrio {

class SelfServiceOrderState;

class TableSideBinding : public QObject {
 public:
  // Hooks itself into the state's draft creation and the store's notifications.
  explicit TableSideBinding(SelfServiceOrderState& state);

  // Runs when the screen is first shown and whenever the store context or the order
  // session announce a change.
  void didChangeDependencies() { _loadTableFromSettings(); }
  void _loadTableFromSettings();
  void _loadExistingOrderForTable(const std::string& tableId);
  void _scheduleCustomerSync();
  QCoro::Task<> _syncCustomerToDraftOrder(std::string orderId);

  const std::optional<tableside::TableBinding>& binding() const { return binding_; }
  bool syncScheduled() const { return _customerSyncScheduled; }

 private:
  QCoro::Task<> runScheduledSync(std::string orderId);

  SelfServiceOrderState& state_;
  std::optional<tableside::TableBinding> binding_;
  bool _customerSyncScheduled = false;
};

}  // namespace kestrio
