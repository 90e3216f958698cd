#pragma once
// The store's Zelmora page ("/s/<storeId>/admin/zelmora"): a column of two tiles, the
// settings pane and the menu-to-kitchen routing pane, under an app bar whose actions
// follow the tab shown (the pane's sync button; on the menu tab also "Fetch Menu").
#include "app/apps/admin/delivery_partner/partner_admin_page.h"
#include "app/apps/admin/zelmora/zelmora_pane_deps.h"

namespace kestrio {

class ZelmoraMenuAdmin;
class ZelmoraSettingsPane;
struct AdminPageContext;

enum class ZelmoraTab { zelmora, zelmoraMenu };

using ZelmoraPageDeps = PartnerPageDeps<ZelmoraAdminApi>;

class ZelmoraAdminPage : public PartnerAdminPage {
  Q_OBJECT
 public:
  explicit ZelmoraAdminPage(ZelmoraPageDeps deps, QWidget* parent = nullptr);

  ZelmoraTab tab() const { return tabIndex() == 0 ? ZelmoraTab::zelmora : ZelmoraTab::zelmoraMenu; }
  void setTab(ZelmoraTab tab) { setTabIndex(tab == ZelmoraTab::zelmora ? 0 : 1); }

  // The live pane of each tab; null while the other tab is shown.
  ZelmoraSettingsPane* settingsPane() const;
  ZelmoraMenuAdmin* menuPane() const;
  // "Fetch Menu": null on the settings tab.
  QToolButton* fetchMenuButton() const { return menuAction(0); }
};

// The page over the open store; null outside one or without the Zelmora requests.
QWidget* buildZelmoraAdminPage(const AdminPageContext& context);

}  // namespace kestrio
