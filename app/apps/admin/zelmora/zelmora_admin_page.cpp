#include "app/apps/admin/zelmora/zelmora_admin_page.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/zelmora/zelmora_menu_admin.h"
#include "app/apps/admin/zelmora/zelmora_settings_pane.h"
#include "app/l10n/app_localizations.h"
#include "app/services/delivery/zelmora_admin_api.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/theme/theme_data.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

ZelmoraAdminPage::ZelmoraAdminPage(ZelmoraPageDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  if (!deps_.panes.shell) throw std::logic_error("Zelmora page built without its store frame");
  setObjectName(QStringLiteral("zelmoraAdminPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  const ThemeData& theme = deps_.panes.shell->themeData();
  const l10n::AppLocalizations& texts = deps_.panes.shell->localizations();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  bar_ = new AppBar(texts.text(QStringLiteral("online")), theme.components && theme.components->appBarCenteredTitle,
                    this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (deps_.back) deps_.back();
  });
  makeWindowDragArea(bar_);
  column->addWidget(bar_);
  tabActions_ = new QWidget(bar_);
  tabActionsRow_ = new QHBoxLayout(tabActions_);
  tabActionsRow_->setContentsMargins(0, 0, 0, 0);
  tabActionsRow_->setSpacing(4);
  bar_->addAction(tabActions_);
  const QColor foreground = theme.appBarForeground();
  bar_->addAction(
      new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, bar_, deps_.actions.get()));
  bar_->addAction(
      new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, deps_.actions.get()));

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  tiles_ = new QListWidget(this);
  tiles_->setObjectName(QStringLiteral("zelmoraTiles"));
  ui::setRole(tiles_, "rail");
  tiles_->setFixedWidth(240);
  tiles_->addItem(texts.text(QStringLiteral("zelmora")));
  tiles_->addItem(texts.text(QStringLiteral("online_zelmora_menu")));
  tiles_->setCurrentRow(0);
  connect(tiles_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) setTab(row == 0 ? ZelmoraTab::zelmora : ZelmoraTab::zelmoraMenu);
  });
  body->addWidget(tiles_);
  paneSlot_ = new QHBoxLayout;
  paneSlot_->setContentsMargins(0, 0, 0, 0);
  body->addLayout(paneSlot_, 1);
  column->addLayout(body, 1);
  showPane();
}

void ZelmoraAdminPage::setTab(ZelmoraTab tab) {
  if (tab == tab_) return;
  tab_ = tab;
  const int row = tab == ZelmoraTab::zelmora ? 0 : 1;
  if (tiles_->currentRow() != row) {
    tiles_->blockSignals(true);
    tiles_->setCurrentRow(row);
    tiles_->blockSignals(false);
  }
  showPane();
}

void ZelmoraAdminPage::showPane() {
  // Each tab's pane is made afresh when it is shown; unsaved edits go with the old one.
  QWidget* old = settings_ ? static_cast<QWidget*>(settings_) : static_cast<QWidget*>(menu_);
  if (old) {
    paneSlot_->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  settings_ = nullptr;
  menu_ = nullptr;
  if (tab_ == ZelmoraTab::zelmora) {
    settings_ = new ZelmoraSettingsPane(deps_.panes, this);
    paneSlot_->addWidget(settings_);
  } else {
    menu_ = new ZelmoraMenuAdmin(deps_.panes, this);
    paneSlot_->addWidget(menu_);
  }
  rebuildActions();
}

void ZelmoraAdminPage::rebuildActions() {
  while (QLayoutItem* item = tabActionsRow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  fetch_ = nullptr;
  syncButton_ = nullptr;
  if (deps_.panes.sync) {
    syncButton_ = settings_ ? settings_->buildSyncButton(tabActions_) : menu_->buildSyncButton(tabActions_);
    tabActionsRow_->addWidget(syncButton_);
  }
  if (menu_) {
    fetch_ = new QToolButton(tabActions_);
    fetch_->setObjectName(QStringLiteral("zelmoraFetchMenu"));
    fetch_->setText(QStringLiteral("\u27F3"));
    fetch_->setToolTip(QStringLiteral("Fetch Menu"));
    ui::setRole(fetch_, "icon");
    const QColor foreground = deps_.panes.shell->themeData().appBarForeground();
    fetch_->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 20px; }").arg(ui::css(foreground)));
    QPointer<ZelmoraMenuAdmin> pane(menu_);
    connect(fetch_, &QToolButton::clicked, this, [pane] {
      if (pane) (void)pane->fetchMenu();
    });
    tabActionsRow_->addWidget(fetch_);
  }
}

QWidget* buildZelmoraAdminPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers || !context.context) return nullptr;
  auto* document = context.providers->read<ZelmoraSettingsSession>();
  auto* api = context.providers->read<ZelmoraAdminApi>();
  if (!document || !api) return nullptr;
  ZelmoraPageDeps deps;
  deps.panes.shell = context.shell;
  deps.panes.document = document;
  deps.panes.users = &context.context->documents().users();
  deps.panes.printers = &context.context->documents().printers();
  deps.panes.api = api;
  deps.panes.sync = context.providers->read<SettingsSyncService>();
  deps.panes.storeId = context.storeId;
  auto go = context.go;
  const QString home = adminHomeLocation(context.storeId);
  deps.back = [go, home] {
    if (go) go(home);
  };
  deps.actions = adminAppBarActions(context);
  return new ZelmoraAdminPage(std::move(deps));
}

}  // namespace kestrio
