#pragma once
// The menu tab of the Zelmora admin page: the restaurant's Zelmora menu by category,
// and per item the kitchen printers that get it when a Zelmora order comes in, saved
// as data.menu_printer_routing of the "zelmora" document (item id to printer names).
#include <QCoro/QCoroTask>
#include <QWidget>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/apps/admin/zelmora/zelmora_pane_deps.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace kestrio {

class SettingsSyncMixin;
class SnackBarHost;

struct ZelmoraMenuItem {
  QString id, name, price;
};
// In the menu's order; a later category of the same name takes the earlier one's place.
using ZelmoraMenuCategories = std::vector<std::pair<QString, std::vector<ZelmoraMenuItem>>>;
// Item id to printer ids.
using ZelmoraRouting = std::map<std::string, std::vector<std::string>>;
struct ZelmoraKitchenPrinter {
  QString id, name;
};

// The categories of a menu reply; categories without items are left out.
ZelmoraMenuCategories zelmoraMenuCategories(const Json& reply);
// The saved table as the pane edits it: list values as lists of texts, a single
// non-empty value as a list of one.
ZelmoraRouting zelmoraSavedRouting(const Json& saved);
Json zelmoraRoutingJson(const ZelmoraRouting& routing);
// The kitchen printers that can be routed to: named ones, each name once.
std::vector<ZelmoraKitchenPrinter> zelmoraKitchenPrinters(const Json& kitchenPrinters);
// Searching: every item of every category whose name holds the text (any case);
// otherwise the selected category's items.
std::vector<ZelmoraMenuItem> zelmoraDisplayItems(const ZelmoraMenuCategories& categories,
                                                 const std::optional<QString>& selected, const QString& search);
// Adds or removes one printer of an item; an item left without printers has no entry.
void zelmoraTogglePrinter(ZelmoraRouting& routing, const std::string& itemId, const std::string& printerId);

class ZelmoraMenuAdmin : public QWidget {
  Q_OBJECT
 public:
  explicit ZelmoraMenuAdmin(ZelmoraPaneDeps deps, QWidget* parent = nullptr);

  QCoro::Task<> fetchMenu();
  QCoro::Task<> saveRouting();
  void selectCategory(const QString& name);
  void setSearch(const QString& text);
  void toggle(const std::string& itemId, const std::string& printerId);
  void clearError();

  SettingsSyncMixin* syncMixin() const { return sync_; }
  QWidget* buildSyncButton(QWidget* parent);

  const ZelmoraMenuCategories& categories() const { return categories_; }
  const ZelmoraRouting& routing() const { return routing_; }
  const std::vector<ZelmoraKitchenPrinter>& printers() const { return printers_; }
  const std::optional<QString>& selected() const { return selected_; }
  bool loading() const { return loading_; }
  QString error() const { return error_; }
  QString lastSnack() const { return lastSnack_; }
  QLineEdit* searchField() const { return search_; }
  QListWidget* categoryList() const { return categoryList_; }
  QPushButton* saveButton() const { return save_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void rebuildItems();
  void placeSave();

  ZelmoraPaneDeps deps_;
  SettingsSyncMixin* sync_ = nullptr;
  ZelmoraMenuCategories categories_;
  ZelmoraRouting routing_;
  std::vector<ZelmoraKitchenPrinter> printers_;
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
  QListWidget* categoryList_ = nullptr;
  QWidget* header_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* count_ = nullptr;
  QLineEdit* search_ = nullptr;
  QScrollArea* items_ = nullptr;
  QLabel* pickCategory_ = nullptr;
  QPushButton* save_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
};

}  // namespace kestrio
