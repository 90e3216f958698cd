/*
 * Describes the KitchenHub page to the shared partner page frame, which does the building and
 * switching of panes. khPageDescription() supplies the texts, the two pane factories and the menu
 * tab's actions, and the constructor passes them to the base together with the callbacks.
 * buildKhAdminPage() gathers the dependencies from the page context first and gives null where
 * there are none.
 */
#include "app/apps/admin/online_kh/kh_admin_page.h"

#include "app/apps/admin/delivery_partner/partner_page_from_context.h"
#include "app/apps/admin/online_kh/kh_menu_admin.h"
#include "app/apps/admin/online_kh/kh_settings_pane.h"
#include "app/l10n/app_localizations.h"
#include "app/services/delivery/kh_service.h"
#include "app/shell/store_shell.h"
#include "app/state/plain_settings_sessions.h"

namespace kestrio {
namespace {

// Throws instead of returning null, so the callers can use the reference without a check of their
// own.
StoreShell& khShell(const KhPageDeps& deps) {
  if (!deps.panes.shell) throw std::logic_error("KitchenHub page built without its store frame");
  return *deps.panes.shell;
}

PartnerPageDescription khPageDescription(const KhPageDeps& deps) {
  const KhPaneDeps& panes = deps.panes;
  const l10n::AppLocalizations& texts = khShell(deps).localizations();
  PartnerPageDescription d;
  d.objectName = QStringLiteral("khAdminPage");
  d.tilesName = QStringLiteral("khTiles");
  d.title = texts.text(QStringLiteral("thirdparty"));
  d.settingsTile = texts.text(QStringLiteral("online_settings"));
  d.menuTile = texts.text(QStringLiteral("kh_tab_menu"));
  // panes is captured by value, as the factory outlives this function and its local reference.
  d.makeSettings = [panes](QWidget* parent) { return new KhSettingsPane(panes, parent); };
  d.makeMenu = [panes](QWidget* parent) { return new KhMenuAdmin(panes, parent); };
  d.syncButton = [](QWidget* pane, QWidget* parent) {
    // The cast tells the two panes apart; whatever is no settings pane is taken for the menu pane
    // unchecked.
    if (auto* settings = qobject_cast<KhSettingsPane*>(pane)) return settings->buildSyncButton(parent);
    return static_cast<KhMenuAdmin*>(pane)->buildSyncButton(parent);
  };
  // The order is fixed: selectAllButton(), clearAllButton() and fetchMenuButton() find their
  // buttons by the positions 0, 1 and 2.
  d.menuActions = {
      {QStringLiteral("khSelectAll"), QStringLiteral("\u2611"), texts.text(QStringLiteral("kh_select_all")),
       [](QWidget* pane) { static_cast<KhMenuAdmin*>(pane)->selectAll(); }},
      {QStringLiteral("khClearAll"), QStringLiteral("\u2610"), texts.text(QStringLiteral("kh_clear_all")),
       [](QWidget* pane) { static_cast<KhMenuAdmin*>(pane)->clearAll(); }},
      {QStringLiteral("khFetchMenu"), QStringLiteral("\u27F3"), texts.text(QStringLiteral("fetch_menu")),
       [](QWidget* pane) { (void)static_cast<KhMenuAdmin*>(pane)->fetchMenu(); }},
  };
  return d;
}

}  // namespace

// The moves take only back and actions, which khShell() and khPageDescription() do not read, so
// the order in which the arguments are evaluated does not matter.
KhAdminPage::KhAdminPage(KhPageDeps deps, QWidget* parent)
    : PartnerAdminPage(khShell(deps), khPageDescription(deps), deps.panes.sync != nullptr, std::move(deps.back),
                       std::move(deps.actions), parent) {}

KhSettingsPane* KhAdminPage::settingsPane() const { return static_cast<KhSettingsPane*>(settingsWidget()); }
KhMenuAdmin* KhAdminPage::menuPane() const { return static_cast<KhMenuAdmin*>(menuWidget()); }

QWidget* buildKhAdminPage(const AdminPageContext& context) {
  auto deps = partnerPageDeps<ThirdPartySettingsSession, KhAdminApi>(context);
  return deps ? new KhAdminPage(std::move(*deps)) : nullptr;
}

}  // namespace kestrio
