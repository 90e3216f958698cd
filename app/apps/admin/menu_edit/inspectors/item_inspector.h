#pragma once
// The pane beside the menu editor's grids while an item is selected: every field of
// the item in eleven sections (names, prices, availability, modifiers, combo, prices by
// service, channels, printing, schedule, kiosk).
#include "app/apps/admin/menu_edit/inspectors/menu_node_inspector.h"
#include "app/apps/admin/menu_edit/inspectors/out_of_stock_row.h"

class QCheckBox;

namespace kestrio {

class PricesField;

namespace menu_edit {

class ItemInspector : public MenuNodeInspector {
  Q_OBJECT
 public:
  ItemInspector(InspectorDeps deps, std::string categoryId, std::string itemId, EndTimeEnv endTime = {},
                QWidget* parent = nullptr);

  // "unit_price" or a service: "dinein", "pickup", "togo", "delivery", "online", "ecr".
  PricesField* priceEditor(const std::string& block) const;
  QWidget* servicePrices() const { return servicePrices_; }
  OutOfStockScheduleRow* outOfStockRow() const { return outOfStock_; }

 protected:
  void onAfterHydrate() override;

 private:
  PricesField* priceRow(const std::string& block, const QString& label);
  QWidget* byServiceRow();

  std::map<std::string, PricesField*> prices_;
  QWidget* servicePrices_ = nullptr;
  OutOfStockScheduleRow* outOfStock_ = nullptr;
};

}  // namespace menu_edit
}  // namespace kestrio
