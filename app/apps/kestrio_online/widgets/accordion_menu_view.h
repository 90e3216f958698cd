#pragma once
// The guest menu as a list of categories, one open at a time with its item tiles. It
// keeps no order: counts come from the draft copy the page hands it with each update,
// and every add and quantity change goes back to the page's callbacks.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/kestrio_online/utils/menu_data_helper.h"
#include "kestrio/json.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kestrio {

class MenuSession;
class ScanAndOrderMenuItemTile;

class AccordionMenuView : public QWidget {
 public:
  using AddItemFn = std::function<void(std::string itemId, std::string name, std::string categoryId)>;
  using AddSubPriceFn =
      std::function<void(std::string itemId, std::string name, std::string categoryId, Json subPrice)>;
  using ChangeQtyFn = std::function<void(std::string lineId, int step)>;

  struct Fields {
    const MenuSession* menu = nullptr;
    std::optional<Json> draftOrder;
    std::string serviceType = "pickup";
    bool useLan2 = false;
    AddItemFn onAddItem;
    AddSubPriceFn onAddItemWithSubPrice;
    ChangeQtyFn onChangeQty;
    bool compact = false;
    double spacing = 12;
  };

  // One row of the list: a category header, or an item of the open category, or the
  // open category's empty text.
  struct Row {
    enum class Kind { header, item, empty } kind;
    int category = -1;  // index into categories()
    int item = -1;      // index into items()
  };

  explicit AccordionMenuView(Fields fields, QWidget* parent = nullptr);

  // The page's rebuild: a new service type reloads the open category's items.
  void update(Fields fields);
  void tapCategory(const std::string& categoryId);

  const std::vector<MenuCategory>& categories() const { return categories_; }
  const std::vector<Json>& items() const { return items_; }
  const std::optional<std::string>& expandedCategoryId() const { return expanded_; }
  std::vector<Row> rows() const;
  // The header widgets' texts, by category index: subtitle and badge ("" without one).
  QString headerSubtitle(int category) const;
  QString headerBadge(int category) const;
  const std::vector<ScanAndOrderMenuItemTile*>& tiles() const { return tiles_; }
  QLabel* emptyText() const { return emptyText_; }
  // Opens a tile's pictures with its add action; the item gallery dialog by default.
  std::function<void(std::vector<std::string> pictures, std::function<void()> add)> openGallery;

 protected:
  // The colours are read when drawing: a new palette (the page's theme) redraws.
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void loadMenuData();
  void loadItemsForCategory(const std::string& categoryId);
  void redraw();
  bool repaintPending_ = false;
  QWidget* buildMenuItemTile(const Json* order, bool compact, const Json& item,
                             const std::map<std::string, int>& itemCounts);

  Fields f_;
  std::optional<std::string> expanded_;
  std::vector<MenuCategory> categories_;
  std::vector<Json> items_;
  QScrollArea* scroll_;
  QWidget* body_ = nullptr;
  std::vector<QString> subtitles_;
  std::vector<QLabel*> subtitleLabels_;
  std::vector<QString> badges_;
  std::vector<ScanAndOrderMenuItemTile*> tiles_;
  QLabel* emptyText_ = nullptr;
};

}  // namespace kestrio
