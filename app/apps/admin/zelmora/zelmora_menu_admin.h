#pragma once
// The menu tab of the Zelmora admin page: the restaurant's Zelmora menu by category,
// and per item the kitchen printers that get it when a Zelmora order comes in, saved
// as data.menu_printer_routing of the "zelmora" document (item id to printer names).
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/apps/admin/delivery_partner/partner_menu_pane.h"
#include "app/apps/admin/zelmora/zelmora_pane_deps.h"
#include "kestrio/json.h"

class QListWidget;

namespace kestrio {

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

class ZelmoraMenuAdmin : public PartnerMenuPane {
  Q_OBJECT
 public:
  explicit ZelmoraMenuAdmin(ZelmoraPaneDeps deps, QWidget* parent = nullptr);

  void selectCategory(const QString& name);
  void toggle(const std::string& itemId, const std::string& printerId);

  const ZelmoraMenuCategories& categories() const { return categories_; }
  const ZelmoraRouting& routing() const { return routing_; }
  const std::vector<ZelmoraKitchenPrinter>& printers() const { return printers_; }
  const std::optional<QString>& selected() const { return selected_; }
  bool loading() const { return loading_; }
  QListWidget* categoryList() const { return columnList_; }

 private:
  QCoro::Task<Json> requestMenu(QString apiKey) override;
  void takeMenu(const Json& reply) override;
  std::pair<JsonPath, Json> savedRouting() const override;
  void rebuild() override;
  void rebuildItems();

  ZelmoraPaneDeps deps_;
  ZelmoraMenuCategories categories_;
  ZelmoraRouting routing_;
  std::vector<ZelmoraKitchenPrinter> printers_;
  std::optional<QString> selected_;
};

}  // namespace kestrio
