/*
 * Assembles the marketing page: an app bar with a back button, a tab widget holding composer and
 * history, and a snack bar host above them. The constructor splits the given dependencies between
 * the two tabs, so what the history needs is taken out before the composer receives the rest by
 * move. Tab colours are written into a style sheet as fixed values, so a palette change queues a
 * rebuild of that sheet.
 */
#include "app/apps/marketing/marketing_app.h"

#include <QEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/ui_style.h"

namespace kestrio::marketing {

MarketingApp::MarketingApp(QString storeId, MarketingAppDeps deps, std::function<void()> back, QWidget* parent)
    : QWidget(parent), back_(std::move(back)) {
  setObjectName(QStringLiteral("marketingApp"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  // A copy, because deps.compose is moved into the composer below while the tab titles still need
  // the texts afterwards.
  const l10n::AppLocalizations texts = deps.compose.texts;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new AppBar(texts.text(QStringLiteral("marketing")), false, this);
  bar->setObjectName(QStringLiteral("marketingAppBar"));
  bar->showBackButton();
  connect(bar, &AppBar::backRequested, this, [this] {
    if (back_) back_();
  });
  makeWindowDragArea(bar);
  root->addWidget(bar);

  snacks_ = new SnackBarHost(this);
  // Fills in the default message sink before deps.compose is moved away. A snack supplied by the
  // caller is kept, and then the composer's messages bypass this page's own host.
  if (!deps.compose.snack) {
    SnackBarHost* snacks = snacks_;
    deps.compose.snack = [snacks](const QString& text, int ms) {
      SnackBar snack;
      snack.message = text;
      snack.durationMs = ms;
      snacks->showSnackBar(snack);
    };
  }
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("marketingTabs"));
  tabs_->setDocumentMode(true);
  tabs_->tabBar()->setExpanding(true);
  tabs_->tabBar()->setDrawBase(false);
  // Has to be built before the next line, which moves deps.compose and its remote away.
  CampaignHistoryDeps historyDeps{deps.compose.remote, texts, deps.now};
  compose_ = new CampaignCompose(storeId, std::move(deps.compose), tabs_);
  history_ = new CampaignHistory(storeId, std::move(historyDeps), tabs_);
  // Both stay built, so each keeps its state while the other tab is shown.
  tabs_->addTab(compose_, texts.text(QStringLiteral("marketing_new_campaign")));
  tabs_->addTab(history_, texts.text(QStringLiteral("marketing_history")));
  root->addWidget(tabs_, 1);
  styleTabs();
  // The host was created before the tabs and so lies beneath them among the siblings; raising it
  // keeps messages visible.
  snacks_->raise();
}

void MarketingApp::styleTabs() {
  const ui::Palette& p = ui::paletteOf(this);
  tabs_->setStyleSheet(
      QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; }"
                     " QTabBar { background: transparent; }"
                     " QTabBar::tab { background: transparent; color: %2; border: none; padding: 10px 18px;"
                     " margin: 0; border-bottom: 3px solid transparent; font-weight: 600; }"
                     " QTabBar::tab:selected { color: %3; border-bottom: 3px solid %3; }"
                     " QTabBar::tab:hover { color: %4; }")
          .arg(ui::css(p.outlineVariant), ui::css(p.onSurfaceVariant), ui::css(p.primary), ui::css(p.onSurface)));
}

void MarketingApp::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The event can arrive while the constructor is still running, before tabs_ exists. The flag
  // folds a burst of palette changes into one restyle.
  if (event->type() != QEvent::PaletteChange || restyleQueued_ || !tabs_) return;
  restyleQueued_ = true;
  // Waits for the event loop so that the style sheet is not replaced inside the change event
  // itself. Having this as context drops the call if the page is destroyed first.
  QTimer::singleShot(0, this, [this] {
    restyleQueued_ = false;
    styleTabs();
  });
}

}  // namespace kestrio::marketing
