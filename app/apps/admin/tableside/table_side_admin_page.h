#pragma once
// The table-side ordering app's options ("/s/<storeId>/admin/table_side_admin"), the
// "table_side_admin" document: which table each station orders for, card payment at the
// table with its tip prompts, the receipt offers and the menu tiles per row.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/admin/common/options_page_frame.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace kestrio {

class HouseSettingsSession;
class UsersSettingsSession;

struct _TableMapEntry {
  std::string stationId;
  std::string tableId;
  bool operator==(const _TableMapEntry&) const = default;
};

struct TableSideAdminPageDeps {
  AdminPageDeps page;  // over the "table_side_admin" document
  const UsersSettingsSession* users = nullptr;
  const HouseSettingsSession* house = nullptr;
};

class TableSideAdminPage : public OptionsPageFrame {
  Q_OBJECT
 public:
  explicit TableSideAdminPage(TableSideAdminPageDeps deps, QWidget* parent = nullptr);

  void _hydrate();
  void _addTableMapEntry();
  void _removeTableMapEntry(int index);
  void _updateEntry(int index, std::optional<std::string> stationId, std::optional<std::string> tableId);
  QCoro::Task<bool> _save();

  const std::vector<_TableMapEntry>& entries() const { return entries_; }
  int columns() const { return columns_; }
  QComboBox* columnsBox() const { return columnsBox_; }
  // By key: credit_pay, prompt_tip, prompt_tip_after_pay, email_receipt, text_receipt.
  QCheckBox* option(const char* key) const;
  QWidget* mapRows() const { return mapRows_; }

 private:
  void rebuildRows();
  void enableTips();

  TableSideAdminPageDeps deps_;
  std::vector<std::string> stationIds_;
  std::vector<std::string> tableIds_;
  std::vector<_TableMapEntry> entries_;
  int columns_ = 3;
  QWidget* mapRows_ = nullptr;
  QComboBox* columnsBox_ = nullptr;
};

// The page over the open store; null outside an open store.
QWidget* buildTableSideAdminPage(const AdminPageContext& context);

}  // namespace kestrio
