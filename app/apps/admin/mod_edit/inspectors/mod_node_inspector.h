#pragma once
// What the modifier editor's three inspectors share over the menu editor's node
// inspector: they edit nodes of the "modifier" tree, keep whole-number rows and a
// single unit price.
#include <optional>

#include "app/apps/admin/menu_edit/inspectors/menu_node_inspector.h"

namespace kestrio {

class FieldRow;

namespace mod_edit {

using InspectorDeps = menu_edit::InspectorDeps;

class ModNodeInspector : public menu_edit::MenuNodeInspector {
  Q_OBJECT
 public:
  // The whole text read as an integer, or none.
  static std::optional<long long> parseInteger(const QString& text);

 protected:
  ModNodeInspector(InspectorDeps deps, std::string parentId, std::string nodeId, Names names, QWidget* parent);

  // An integer row: text that is no integer stores the current value (keepOnBad) or the
  // fallback; a revert restores the saved value, or the fallback where none was saved.
  FieldRow* integerRow(const std::string& key, const QString& label, long long fallback, bool keepOnBad);
  // Shows the draft's integer, or the fallback, which a missing key also receives.
  bool setInt(const std::string& key, long long fallback);
  // prices.unit_price.price as typed; shown from there, else the legacy unit_price.
  FieldRow* unitPriceRow(const QString& label);
  void showUnitPrice();

 private:
  std::map<std::string, long long> fallbacks_;
};

}  // namespace mod_edit
}  // namespace kestrio
