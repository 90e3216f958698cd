/*
 * Holds the chosen tab, sort directions and filters in the page's own fields and pushes them
 * outward from one place. A tab, sort or filter action changes its field and then calls redraw(),
 * which restyles the bar, hands the live pane fresh inputs and refills an open filter sheet. The
 * pane and the sheet report filter taps through callbacks, so a tap travels up to the field and
 * down again. The conflict review is stacked beside the main screen, and scanned codes go to a
 * detached task.
 */
#include "app/apps/orders/recall/recall_page.h"
#include "app/widgets/bottom_sheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "app/apps/orders/page/qr_order_scanner.h"
#include "app/apps/orders/recall/order_conflict_review_page.h"
#include "app/apps/orders/recall/recall_controls.h"
#include "app/apps/orders/recall/recall_live_pane.h"
#include "app/apps/orders/recall/recall_search_pane.h"
#include "app/l10n/app_localizations.h"
#include "app/router/detached_task.h"
#include "app/shell/app_bar.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QToolButton* barButton(const QString& text, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(tip);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(36);
  return b;
}

}  // namespace

// Builds the widgets first and calls redraw() last, because redraw() uses the bar, buttons and
// panes without null checks. env is moved into env_, so the body reads env_.
RecallPage::RecallPage(RecallEnv env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
  setObjectName(QStringLiteral("recallPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  screens_ = new QStackedWidget;
  // A weak pointer, so a code delivered after the page is gone is dropped.
  QPointer<RecallPage> self(this);
  auto* scanner = new QrScannerListener(
      [self](const QString& code) {
        if (self) self->scanned(code);
      },
      screens_, this);
  outer->addWidget(scanner);

  // Goes into screens_ first and so has index 0, which closing the review relies on.
  auto* main = new QWidget;
  auto* col = new QVBoxLayout(main);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  bar_ = new AppBar(QString(), false, main);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, &RecallPage::back);
  auto* tabs = new QWidget(bar_);
  tabs->setObjectName(QStringLiteral("recallTabs"));
  auto* tabRow = new QHBoxLayout(tabs);
  tabRow->setContentsMargins(0, 0, 0, 0);
  tabRow->setSpacing(0);
  const l10n::AppLocalizations texts = env_.page.tickets().l10n();
  const std::array<std::pair<QString, QString>, 3> parts = {
      std::pair{QStringLiteral("▶"), texts.text(QStringLiteral("recall_live"))},
      {QStringLiteral("▦"), texts.text(QStringLiteral("recall_today"))},
      {QStringLiteral("⌕"), texts.text(QStringLiteral("recall_search"))}};
  // The order of parts must follow the values of Tab, since i is both the index into parts and the
  // tab a click selects.
  for (int i = 0; i < 3; ++i) {
    tabs_[i] = barButton(parts[i].first, parts[i].second, tabs);
    tabs_[i]->setProperty("glyph", parts[i].first);
    tabs_[i]->setProperty("label", parts[i].second);
    tabs_[i]->setCheckable(true);
    const Tab t = static_cast<Tab>(i);
    connect(tabs_[i], &QToolButton::clicked, this, [this, t] { selectTab(t); });
    tabRow->addWidget(tabs_[i]);
  }
  bar_->addAction(tabs);
  filter_ = barButton(QStringLiteral("⚲"), texts.text(QStringLiteral("recall_filters_tip")), bar_);
  filter_->setObjectName(QStringLiteral("recallFilterButton"));
  connect(filter_, &QToolButton::clicked, this, &RecallPage::_showFilterSheet);
  bar_->addAction(filter_);
  sort_ = barButton(QStringLiteral("↑"), texts.text(QStringLiteral("recall_sort_tip")), bar_);
  sort_->setObjectName(QStringLiteral("recallSortButton"));
  connect(sort_, &QToolButton::clicked, this, &RecallPage::toggleSort);
  bar_->addAction(sort_);
  toggles_[0] = new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), std::nullopt, bar_, env_.actions);
  toggles_[1] = new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), std::nullopt, bar_, env_.actions);
  bar_->addAction(toggles_[0]);
  bar_->addAction(toggles_[1]);
  col->addWidget(bar_);

  panes_ = new QStackedWidget(main);
  RecallLiveInputs in;
  in.ascending = liveAscending_;
  in.onToggleKind = [this](const std::string& k) { _toggleKind(k); };
  in.onToggleSource = [this](const std::string& s) { _toggleSource(s); };
  in.openReview = [this](const std::string& id) { openConflictReview(id); };
  live_ = new RecallLivePane(env_, in, panes_);
  search_ = new RecallSearchPane(env_, searchAscending_, panes_);
  panes_->addWidget(live_);
  panes_->addWidget(search_);
  col->addWidget(panes_, 1);
  screens_->addWidget(main);
  redraw();
}

// Measures the window, not the page, so the bar's layout follows the screen: 599 is compact, 600
// is not.
bool RecallPage::compact() const { return window()->width() < 600; }

void RecallPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  redraw();
}

void RecallPage::redraw() {
  const bool small = compact();
  bar_->setTitle(small ? QString() : tabs_[tab_]->property("label").toString());
  for (int i = 0; i < 3; ++i) {
    const QString icon = tabs_[i]->property("glyph").toString();
    tabs_[i]->setText(small ? icon : icon + QLatin1Char(' ') + tabs_[i]->property("label").toString());
    tabs_[i]->setChecked(i == tab_);
    const ui::Palette& pal = ui::paletteOf(this);
    tabs_[i]->setStyleSheet(i == tab_ ? QStringLiteral("QToolButton { background: %1; color: %2; border-radius: 8px;"
                                                       " padding: 4px 10px; font-weight: bold; }")
                                            .arg(ui::css(pal.primaryContainer), ui::css(pal.onPrimaryContainer))
                                      : QStringLiteral("QToolButton { padding: 4px 10px; }"));
  }
  // The sheet behind this button offers the filters on compact windows. Search is given only a
  // sort direction here, so the button hides there.
  filter_->setVisible(small && tab_ != Search);
  const bool filtered = kind_ || source_;
  filter_->setText(filtered ? QStringLiteral("⚲•") : QStringLiteral("⚲"));
  const bool ascending = tab_ == Search ? searchAscending_ : liveAscending_;
  sort_->setText(ascending ? QStringLiteral("↑") : QStringLiteral("↓"));
  for (QWidget* t : toggles_) t->setVisible(!small);

  panes_->setCurrentWidget(tab_ == Search ? static_cast<QWidget*>(search_) : live_);
  // Built from scratch on each call: a field or callback left out here reaches the pane as its
  // default, which for a callback is empty.
  RecallLiveInputs in;
  in.showAllToday = tab_ == Today;
  in.ascending = liveAscending_;
  in.kindFilter = kind_;
  in.sourceFilter = source_;
  in.onToggleKind = [this](const std::string& k) { _toggleKind(k); };
  in.onToggleSource = [this](const std::string& s) { _toggleSource(s); };
  in.openReview = [this](const std::string& id) { openConflictReview(id); };
  live_->setInputs(std::move(in));
  search_->setAscending(searchAscending_);

  // sheet_ turns null when the sheet is destroyed, and the cast then gives null too. While it
  // exists its content is replaced, so a filter toggled there shows its new state.
  if (auto* sheet = qobject_cast<BottomSheet*>(sheet_.data())) {
    QuickFilterInputs filters;
    filters.selectedKind = kind_;
    filters.selectedSource = source_;
    filters.onToggleKind = [this](const std::string& k) { _toggleKind(k); };
    filters.onToggleSource = [this](const std::string& s) { _toggleSource(s); };
    sheet->setContent(new RecallQuickFilters(std::move(filters), env_.page.tickets().l10n()));
  }
}

void RecallPage::selectTab(Tab tab) {
  tab_ = tab;
  redraw();
}

void RecallPage::_goLive() { selectTab(Live); }

void RecallPage::_toggleKind(const std::string& kind) {
  // An unset filter equals no string, so the first tap sets it; a second tap on the same kind
  // clears it, and a tap on another replaces it.
  kind_ = kind_ == kind ? std::nullopt : std::optional<std::string>(kind);
  redraw();
}

void RecallPage::_toggleSource(const std::string& source) {
  source_ = source_ == source ? std::nullopt : std::optional<std::string>(source);
  redraw();
}

// Live and Today share one direction and Search has its own, so turning one leaves the other
// alone.
void RecallPage::toggleSort() {
  if (tab_ == Search)
    searchAscending_ = !searchAscending_;
  else
    liveAscending_ = !liveAscending_;
  redraw();
}

// From Today or Search this returns to Live; only from Live does it leave the section, if an exit
// was supplied.
void RecallPage::back() {
  if (tab_ != Live) {
    _goLive();
    return;
  }
  if (env_.exit) env_.exit();
}

void RecallPage::_showFilterSheet() {
  auto* sheet = new BottomSheet(this, 0.5, 0.3, 0.9);
  // Must be set before redraw(), which puts the filters into the sheet through sheet_.
  sheet_ = sheet;
  redraw();
  runDetached(BottomSheet::open(sheet));
}

void RecallPage::openConflictReview(const std::string& orderId) {
  // One review at a time: while one is up, a further request is ignored, even for another order.
  if (review_) return;
  QPointer<RecallPage> self(this);
  // The review page calls this itself, so it is only scheduled for deletion: its own code may
  // still be running. Clearing review_ makes a second call do nothing and lets the next review
  // open. removeWidget() takes the page out of the stack without deleting it.
  auto* page = new OrderConflictReviewPage(env_, orderId, [self] {
    if (!self || !self->review_) return;
    QWidget* gone = self->review_;
    self->review_ = nullptr;
    self->screens_->removeWidget(gone);
    gone->deleteLater();
    self->screens_->setCurrentIndex(0);
  });
  review_ = page;
  screens_->addWidget(page);
  screens_->setCurrentWidget(page);
}

void RecallPage::scanned(const QString& code) {
  QrScanContext context;
  context.session = env_.page.orders;
  context.backend = env_.backend;
  context.storeId = env_.storeId();
  context.screen = this;
  // The lambdas hold their own copy of the environment instead of this, because the detached task
  // may call them after this function has returned.
  const RecallEnv env = env_;
  context.go = [env](const QString& route, const Json& extra) { env.go(route, extra); };
  context.snack = [env](const QString& text) { env.page.snack(text); };
  runDetached(handleOrderQrScan(std::move(context), code));
}

}  // namespace kestrio
