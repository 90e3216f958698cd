#pragma once
// The store's KitchenHub page ("/s/<storeId>/admin/thirdparty"): the Zelmora page's
// frame over the KitchenHub settings pane and the printer-to-items routing pane; on
// the menu tab the app bar also offers "Select All", "Clear All" and "Fetch Menu".
#include "app/apps/admin/delivery_partner/partner_admin_page.h"
#include "app/apps/admin/online_kh/kh_pane_deps.h"

namespace kestrio {

class KhMenuAdmin;
class KhSettingsPane;
struct AdminPageContext;

enum class KhTab { settings, menu };

using KhPageDeps = PartnerPageDeps<KhAdminApi>;

class KhAdminPage : public PartnerAdminPage {
  Q_OBJECT
 public:
  explicit KhAdminPage(KhPageDeps deps, QWidget* parent = nullptr);

  KhTab tab() const { return tabIndex() == 0 ? KhTab::settings : KhTab::menu; }
  void setTab(KhTab tab) { setTabIndex(tab == KhTab::settings ? 0 : 1); }
  KhSettingsPane* settingsPane() const;
  KhMenuAdmin* menuPane() const;
  // The menu tab's actions; null on the settings tab.
  QToolButton* selectAllButton() const { return menuAction(0); }
  QToolButton* clearAllButton() const { return menuAction(1); }
  QToolButton* fetchMenuButton() const { return menuAction(2); }
};

// The page over the open store; null outside one or without the KitchenHub requests.
QWidget* buildKhAdminPage(const AdminPageContext& context);

}  // namespace kestrio
