#pragma once
// The pane beside the modifier editor while a modifier item is selected: names,
// colours, its one price, limits, delivery-service codes, printing and stock.
#include "app/apps/admin/menu_edit/inspectors/out_of_stock_row.h"
#include "app/apps/admin/mod_edit/inspectors/mod_node_inspector.h"

namespace kestrio::mod_edit {

class ItemInspector : public ModNodeInspector {
  Q_OBJECT
 public:
  ItemInspector(InspectorDeps deps, std::string groupId, std::string itemId, menu_edit::EndTimeEnv endTime = {},
                QWidget* parent = nullptr);

  menu_edit::OutOfStockScheduleRow* outOfStockRow() const { return outOfStock_; }

 protected:
  QCoro::Task<Json> loadHydrated() override;
  void onAfterHydrate() override;

 private:
  menu_edit::OutOfStockScheduleRow* outOfStock_ = nullptr;
};

}  // namespace kestrio::mod_edit
