#include "app/apps/admin/zelmora/zelmora_admin_page.h"

#include "app/apps/admin/delivery_partner/partner_page_from_context.h"
#include "app/apps/admin/zelmora/zelmora_menu_admin.h"
#include "app/apps/admin/zelmora/zelmora_settings_pane.h"
#include "app/l10n/app_localizations.h"
#include "app/services/delivery/zelmora_admin_api.h"
#include "app/shell/store_shell.h"
#include "app/state/plain_settings_sessions.h"

namespace kestrio {
namespace {

StoreShell& zelmoraShell(const ZelmoraPageDeps& deps) {
  if (!deps.panes.shell) throw std::logic_error("Zelmora page built without its store frame");
  return *deps.panes.shell;
}

PartnerPageDescription zelmoraPageDescription(const ZelmoraPageDeps& deps) {
  const ZelmoraPaneDeps& panes = deps.panes;
  const l10n::AppLocalizations& texts = zelmoraShell(deps).localizations();
  PartnerPageDescription d;
  d.objectName = QStringLiteral("zelmoraAdminPage");
  d.tilesName = QStringLiteral("zelmoraTiles");
  d.title = texts.text(QStringLiteral("online"));
  d.settingsTile = texts.text(QStringLiteral("zelmora"));
  d.menuTile = texts.text(QStringLiteral("online_zelmora_menu"));
  d.makeSettings = [panes](QWidget* parent) { return new ZelmoraSettingsPane(panes, parent); };
  d.makeMenu = [panes](QWidget* parent) { return new ZelmoraMenuAdmin(panes, parent); };
  d.syncButton = [](QWidget* pane, QWidget* parent) {
    if (auto* settings = qobject_cast<ZelmoraSettingsPane*>(pane)) return settings->buildSyncButton(parent);
    return static_cast<ZelmoraMenuAdmin*>(pane)->buildSyncButton(parent);
  };
  d.menuActions = {
      {QStringLiteral("zelmoraFetchMenu"), QStringLiteral("\u27F3"), texts.text(QStringLiteral("fetch_menu")),
       [](QWidget* pane) { (void)static_cast<ZelmoraMenuAdmin*>(pane)->fetchMenu(); }},
  };
  return d;
}

}  // namespace

ZelmoraAdminPage::ZelmoraAdminPage(ZelmoraPageDeps deps, QWidget* parent)
    : PartnerAdminPage(zelmoraShell(deps), zelmoraPageDescription(deps), deps.panes.sync != nullptr,
                       std::move(deps.back), std::move(deps.actions), parent) {}

ZelmoraSettingsPane* ZelmoraAdminPage::settingsPane() const {
  return static_cast<ZelmoraSettingsPane*>(settingsWidget());
}
ZelmoraMenuAdmin* ZelmoraAdminPage::menuPane() const { return static_cast<ZelmoraMenuAdmin*>(menuWidget()); }

QWidget* buildZelmoraAdminPage(const AdminPageContext& context) {
  auto deps = partnerPageDeps<ZelmoraSettingsSession, ZelmoraAdminApi>(context);
  return deps ? new ZelmoraAdminPage(std::move(*deps)) : nullptr;
}

}  // namespace kestrio
