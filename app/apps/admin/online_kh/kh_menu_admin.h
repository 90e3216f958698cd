#pragma once
// The menu tab of the KitchenHub page: per kitchen printer, the KitchenHub menu items
// it receives, saved as data.settings.kitchen of the "thirdparty" document (printer
// name to item ids; a cleared printer keeps an empty list).
#include <QCoro/QCoroTask>
#include <QWidget>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/admin/online_kh/kh_pane_deps.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace kestrio {

class SettingsSyncMixin;
class SnackBarHost;

struct KhMenuItem {
  QString id, name, price, description, provider;
  bool active = false;
};
// Printer id to item ids.
using KhRouting = std::map<std::string, std::vector<std::string>>;

// The items of a menu reply's `result`: a list of items, or a map of such lists.
std::vector<KhMenuItem> khMenuItems(const Json& result);
// Only list values are kept.
KhRouting khSavedRouting(const Json& saved);

class KhMenuAdmin : public QWidget {
  Q_OBJECT
 public:
  explicit KhMenuAdmin(KhPaneDeps deps, QWidget* parent = nullptr);

  QCoro::Task<> fetchMenu();
  QCoro::Task<> saveRouting();
  void selectAll();
  void clearAll();
  void selectPrinter(const QString& id);
  void setSearch(const QString& text);
  void _toggleItem(const QString& itemId);
  bool _isItemSelected(const QString& itemId) const;
  std::vector<KhMenuItem> _filteredItems() const;
  void clearError();

  SettingsSyncMixin* syncMixin() const { return sync_; }
  QWidget* buildSyncButton(QWidget* parent);

  const std::vector<KhMenuItem>& items() const { return items_; }
  const KhRouting& routing() const { return routing_; }
  const std::optional<QString>& selectedPrinter() const { return selected_; }
  QString error() const { return error_; }
  QString lastSnack() const { return lastSnack_; }
  QPushButton* saveButton() const { return save_; }
  QLineEdit* searchField() const { return search_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void placeSave();

  KhPaneDeps deps_;
  SettingsSyncMixin* sync_ = nullptr;
  std::vector<KhMenuItem> items_;
  KhRouting routing_;
  std::vector<std::pair<QString, QString>> printers_;  // id, name
  std::optional<QString> selected_;
  QString searchText_;
  bool loading_ = false;
  QString error_;
  QString lastSnack_;
  QLabel* hint_ = nullptr;
  QWidget* errorBanner_ = nullptr;
  QLabel* errorText_ = nullptr;
  QStackedLayout* body_ = nullptr;
  QWidget* busy_ = nullptr;
  QWidget* browser_ = nullptr;
  QListWidget* printerList_ = nullptr;
  QLabel* noPrinters_ = nullptr;
  QWidget* header_ = nullptr;
  QLabel* count_ = nullptr;
  QLineEdit* search_ = nullptr;
  QScrollArea* grid_ = nullptr;
  QLabel* placeholder_ = nullptr;
  QPushButton* save_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
};

}  // namespace kestrio
