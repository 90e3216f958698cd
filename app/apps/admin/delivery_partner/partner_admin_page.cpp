/*
 * Builds a two-tab admin page from a description that supplies its texts, pane factories and menu
 * actions. A click on a tile or a call to setTabIndex() changes tab_, and showPane() then replaces
 * the old pane with a new one. It ends in rebuildActions(), which refills the app bar's tab area
 * for that pane. At most one of settings_ and menu_ is set at a time, and that is how the rest of
 * the code knows which tab is shown.
 */
#include "app/apps/admin/delivery_partner/partner_admin_page.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/l10n/app_localizations.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/theme/theme_data.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

PartnerAdminPage::PartnerAdminPage(StoreShell& shell, PartnerPageDescription description, bool hasSync,
                                   std::function<void()> back, std::shared_ptr<AppBarActions> actions,
                                   QWidget* parent)
    : QWidget(parent),
      shell_(shell),
      description_(std::move(description)),
      hasSync_(hasSync),
      back_(std::move(back)),
      actions_(std::move(actions)) {
  setObjectName(description_.objectName);
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  const ThemeData& theme = shell_.themeData();
  const l10n::AppLocalizations& texts = shell_.localizations();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new AppBar(description_.title, theme.components && theme.components->appBarCenteredTitle, this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (back_) back_();
  });
  makeWindowDragArea(bar_);
  column->addWidget(bar_);
  // A container of its own for the buttons that change with the tab, so rebuildActions() can empty
  // it without touching the language and theme buttons added after it.
  tabActions_ = new QWidget(bar_);
  tabActionsRow_ = new QHBoxLayout(tabActions_);
  tabActionsRow_->setContentsMargins(0, 0, 0, 0);
  tabActionsRow_->setSpacing(4);
  bar_->addAction(tabActions_);
  const QColor foreground = theme.appBarForeground();
  bar_->addAction(new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, bar_, actions_));
  bar_->addAction(new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, actions_));

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  tiles_ = new QListWidget(this);
  tiles_->setObjectName(description_.tilesName);
  ui::setRole(tiles_, "rail");
  tiles_->setFixedWidth(240);
  tiles_->addItem(description_.settingsTile);
  tiles_->addItem(description_.menuTile);
  tiles_->setCurrentRow(0);
  // Row -1, meaning no current tile, is ignored so that the shown pane stays.
  connect(tiles_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) setTabIndex(row == 0 ? 0 : 1);
  });
  body->addWidget(tiles_);
  paneSlot_ = new QHBoxLayout;
  paneSlot_->setContentsMargins(0, 0, 0, 0);
  body->addLayout(paneSlot_, 1);
  column->addLayout(body, 1);
  // Called directly because tab_ starts at 0 and setTabIndex(0) would return without making a
  // pane.
  showPane();
}

void PartnerAdminPage::setTabIndex(int tab) {
  if (tab == tab_) return;
  tab_ = tab;
  // After a click the tile is already current; after a call from code it has to be moved. Signals
  // are blocked so that this move does not come back here through currentRowChanged.
  if (tiles_->currentRow() != tab) {
    tiles_->blockSignals(true);
    tiles_->setCurrentRow(tab);
    tiles_->blockSignals(false);
  }
  showPane();
}

void PartnerAdminPage::showPane() {
  // Each tab's pane is made afresh when it is shown; unsaved edits go with the old one.
  if (QWidget* old = settings_ ? settings_ : menu_) {
    paneSlot_->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  settings_ = nullptr;
  menu_ = nullptr;
  if (tab_ == 0) {
    settings_ = description_.makeSettings(this);
    paneSlot_->addWidget(settings_);
  } else {
    menu_ = description_.makeMenu(this);
    paneSlot_->addWidget(menu_);
  }
  // Has to follow the creation of the pane, because the buttons are bound to the new one.
  rebuildActions();
}

void PartnerAdminPage::rebuildActions() {
  // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
  while (QLayoutItem* item = tabActionsRow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // The old buttons live on until their deferred deletion, so the pointers are dropped now and
  // menuAction() cannot return one of them.
  menuButtons_.clear();
  syncButton_ = nullptr;
  QWidget* pane = settings_ ? settings_ : menu_;
  if (hasSync_ && description_.syncButton) {
    syncButton_ = description_.syncButton(pane, tabActions_);
    tabActionsRow_->addWidget(syncButton_);
  }
  // The settings tab stops here with an empty menuButtons_, so menuAction() gives null for any
  // index.
  if (!menu_) return;
  const QColor foreground = shell_.themeData().appBarForeground();
  // Becomes null when the pane is destroyed, so a click that arrives after that runs nothing. The
  // action is copied into the handler for the same independence from this loop.
  QPointer<QWidget> live(menu_);
  for (const PartnerMenuAction& action : description_.menuActions) {
    auto* button = new QToolButton(tabActions_);
    button->setObjectName(action.objectName);
    button->setText(action.glyph);
    button->setToolTip(action.toolTip);
    ui::setRole(button, "icon");
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 20px; }").arg(ui::css(foreground)));
    connect(button, &QToolButton::clicked, this, [live, run = action.run] {
      if (live && run) run(live);
    });
    tabActionsRow_->addWidget(button);
    menuButtons_.push_back(button);
  }
}

}  // namespace kestrio
