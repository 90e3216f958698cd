#pragma once
// The menu tab of the KitchenHub page: per kitchen printer, the KitchenHub menu items
// it receives, saved as data.settings.kitchen of the "thirdparty" document (printer
// name to item ids; a cleared printer keeps an empty list).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/admin/delivery_partner/partner_menu_pane.h"
#include "app/apps/admin/online_kh/kh_pane_deps.h"
#include "kestrio/json.h"

class QLabel;

namespace kestrio {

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

class KhMenuAdmin : public PartnerMenuPane {
  Q_OBJECT
 public:
  explicit KhMenuAdmin(KhPaneDeps deps, QWidget* parent = nullptr);

  void selectAll();
  void clearAll();
  void selectPrinter(const QString& id);
  void _toggleItem(const QString& itemId);
  bool _isItemSelected(const QString& itemId) const;
  std::vector<KhMenuItem> _filteredItems() const;

  const std::vector<KhMenuItem>& items() const { return items_; }
  const KhRouting& routing() const { return routing_; }
  const std::optional<QString>& selectedPrinter() const { return selected_; }

 private:
  QCoro::Task<Json> requestMenu(QString apiKey) override;
  void takeMenu(const Json& reply) override;
  std::pair<JsonPath, Json> savedRouting() const override;
  void rebuild() override;

  KhPaneDeps deps_;
  std::vector<KhMenuItem> items_;
  KhRouting routing_;
  std::vector<std::pair<QString, QString>> printers_;  // id, name
  std::optional<QString> selected_;
  QLabel* noPrinters_ = nullptr;
};

}  // namespace kestrio
