/*
 * Builds the widgets that the partners' menu panes share and runs their two requests, the menu
 * fetch and the routing save. A fetch goes from the key in the settings document through
 * requestMenu() to takeMenu(), and a failure on that way ends as text in error_. State changes are
 * kept in loading_, error_ and searchText_ and then drawn by the partner's rebuild(), for which
 * showFrame() sets the shared parts. Both coroutines check that the pane still exists before they
 * touch it after a wait.
 */
#include "app/apps/admin/delivery_partner/partner_menu_pane.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "app/mixins/settings_sync_mixin.h"
#include "app/shell/store_shell.h"
#include "app/state/setting_session.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// Does not call rebuild(): it is pure virtual here and the partner's part of the object does not
// exist yet. The partner's class has to draw the first state itself.
PartnerMenuPane::PartnerMenuPane(PartnerMenuPaneTexts texts, StoreShell* shell, SettingSession* document,
                                 SettingsSyncService* syncService, QWidget* parent)
    : QWidget(parent), shell_(shell), document_(document), texts_(std::move(texts)) {
  // Taken from the member, as the parameter of the same content has already been moved from.
  const QString& p = texts_.prefix;
  setObjectName(p + QStringLiteral("MenuAdmin"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  sync_ = new SettingsSyncMixin(this, texts_.document.toStdString(), shell_->localizations(), {});
  sync_->initSync(syncService);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(8);
  hint_ = new QLabel(texts_.hint, this);
  hint_->setObjectName(p + QStringLiteral("MenuHint"));
  ui::setRole(hint_, "banner");
  column->addWidget(hint_);

  errorBanner_ = new QFrame(this);
  errorBanner_->setObjectName(p + QStringLiteral("MenuError"));
  ui::setRole(errorBanner_, "errorbox");
  auto* errorRow = new QHBoxLayout(errorBanner_);
  errorRow->setContentsMargins(12, 6, 6, 6);
  errorText_ = new QLabel(errorBanner_);
  errorText_->setWordWrap(true);
  errorRow->addWidget(errorText_, 1);
  auto* close = new QToolButton(errorBanner_);
  close->setObjectName(p + QStringLiteral("MenuErrorClose"));
  close->setText(QStringLiteral("\u2715"));
  ui::setRole(close, "icon");
  connect(close, &QToolButton::clicked, this, &PartnerMenuPane::clearError);
  errorRow->addWidget(close);
  column->addWidget(errorBanner_);

  bodyHost_ = new QWidget(this);
  // Shows one of its two pages at a time, the busy circle or the browser; showFrame() picks it
  // from loading_.
  body_ = new QStackedLayout(bodyHost_);
  column->addWidget(bodyHost_, 1);

  busy_ = new QWidget(bodyHost_);
  auto* busyLayout = new QVBoxLayout(busy_);
  auto* spinner = new QProgressBar(busy_);
  // An equal minimum and maximum of 0 makes Qt draw a moving busy bar without a percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setMaximumWidth(240);
  busyLayout->addStretch(1);
  busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
  busyLayout->addStretch(1);
  body_->addWidget(busy_);

  browser_ = new QWidget(bodyHost_);
  auto* split = new QHBoxLayout(browser_);
  split->setContentsMargins(0, 0, 0, 0);
  split->setSpacing(12);
  column_ = new QVBoxLayout;
  auto* heading = new QLabel(texts_.columnHeading, browser_);
  ui::setRole(heading, "heading");
  column_->addWidget(heading);
  columnList_ = new QListWidget(browser_);
  columnList_->setObjectName(texts_.columnName);
  ui::setRole(columnList_, "rail");
  columnList_->setFixedWidth(250);
  column_->addWidget(columnList_, 1);
  split->addLayout(column_);

  auto* itemColumn = new QVBoxLayout;
  header_ = new QWidget(browser_);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->addWidget(new QLabel(QStringLiteral("\u2630"), header_));
  title_ = new QLabel(header_);
  title_->setObjectName(p + QStringLiteral("ItemsTitle"));
  ui::setRole(title_, "heading");
  headerRow->addWidget(title_);
  count_ = new QLabel(header_);
  count_->setObjectName(p + QStringLiteral("ItemsCount"));
  ui::setRole(count_, "caption");
  headerRow->addWidget(count_);
  headerRow->addStretch(1);
  search_ = new QLineEdit(header_);
  search_->setObjectName(p + QStringLiteral("Search"));
  search_->setPlaceholderText(catalogue().text(QStringLiteral("partner_search_items")));
  search_->setClearButtonEnabled(true);
  search_->setMinimumWidth(260);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
  headerRow->addWidget(search_);
  itemColumn->addWidget(header_);
  list_ = new QScrollArea(browser_);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  itemColumn->addWidget(list_, 1);
  placeholder_ = new QLabel(browser_);
  placeholder_->setObjectName(p + QStringLiteral("Placeholder"));
  placeholder_->setAlignment(Qt::AlignCenter);
  ui::setRole(placeholder_, "caption");
  // Has the same stretch as the list above it, so whichever of the two is visible fills the space.
  // showFrame() leaves both alone, so choosing between them falls to rebuild().
  itemColumn->addWidget(placeholder_, 1);
  split->addLayout(itemColumn, 1);
  body_->addWidget(browser_);

  // A child of the pane but in no layout, so that it floats over the browser. Its place therefore
  // has to be worked out in placeSave().
  save_ = new QPushButton(QStringLiteral("\U0001F4BE  ") + texts_.saveLabel, this);
  save_->setObjectName(p + QStringLiteral("SaveRouting"));
  ui::setRole(save_, "filled");
  save_->setMinimumHeight(48);
  connect(save_, &QPushButton::clicked, this, [this] { (void)saveRouting(); });
  snacks_ = new SnackBarHost(this);
}

void PartnerMenuPane::fetchAfterFirstFrame() {
  QPointer<PartnerMenuPane> self(this);
  // The zero timer fires once control is back in the event loop. By then the partner's constructor
  // has finished, so the virtual calls in fetchMenu() reach the partner's class.
  QTimer::singleShot(0, this, [self] {
    if (self) (void)self->fetchMenu();
  });
}

const l10n::AppLocalizations& PartnerMenuPane::catalogue() const { return shell_->localizations(); }

QWidget* PartnerMenuPane::buildSyncButton(QWidget* parent) {
  return sync_->buildSyncButton(parent, shell_->themeData().appBarForeground());
}

// Shows the busy circle, reads the key, asks for the menu and draws the result. A missing key and
// a failed request take the same way through the catch block, so both end with loading_ off and a
// text in the banner.
QCoro::Task<> PartnerMenuPane::fetchMenu() {
  loading_ = true;
  error_.clear();
  rebuild();
  QPointer<PartnerMenuPane> self(this);
  try {
    const Json& key = document_->curr({"data", "settings", "api_key"});
    // A key that is no string counts as missing, just like a blank one: " KEY " is sent as "KEY",
    // while "  " becomes empty and throws. The text is copied out here, so nothing refers into the
    // document during the wait.
    const QString apiKey = key.is_string() ? QString::fromStdString(key.get<std::string>()).trimmed() : QString();
    if (apiKey.isEmpty()) throw std::runtime_error(texts_.noKey.toStdString());
    const Json reply = co_await requestMenu(apiKey);
    if (!self) co_return;
    takeMenu(reply);
    loading_ = false;
    rebuild();
  } catch (const std::exception& e) {
    // A request can also fail after the pane has gone, so the check is needed here as well as
    // after a reply.
    if (!self) co_return;
    error_ = catalogue()
                 .text(QStringLiteral("partner_menu_failure"))
                 .replace(QStringLiteral("{}"), QString::fromUtf8(e.what()));
    loading_ = false;
    rebuild();
  }
}

QCoro::Task<> PartnerMenuPane::saveRouting() {
  QPointer<PartnerMenuPane> self(this);
  // Path and table are taken before the wait, so the save holds the routing as it was at the
  // click.
  auto [path, table] = savedRouting();
  co_await document_->set_curr_and_save(std::move(path), std::move(table));
  if (!self) co_return;
  sync_->markDirtyAndNotify();
  lastSnack_ = texts_.saved;
  SnackBar snack;
  snack.message = lastSnack_;
  snack.background = QColor(0x2e, 0x7d, 0x32);
  snack.durationMs = 4000;
  snacks_->showSnackBar(std::move(snack));
}

// Serves typing as well as calls from code. The field keeps the text as given while the filter
// text is trimmed: " soup " stays in the field and "soup" is searched.
void PartnerMenuPane::setSearch(const QString& text) {
  if (search_->text() != text) {
    // Without the block, setText() would emit textChanged, which calls this method again and
    // rebuilds the pane twice.
    search_->blockSignals(true);
    search_->setText(text);
    search_->blockSignals(false);
  }
  searchText_ = text.trimmed();
  rebuild();
}

void PartnerMenuPane::clearError() {
  error_.clear();
  rebuild();
}

void PartnerMenuPane::showFrame(bool hint, bool save) {
  hint_->setVisible(hint);
  errorText_->setText(error_);
  errorBanner_->setVisible(!error_.isEmpty());
  body_->setCurrentWidget(loading_ ? busy_ : browser_);
  save_->setVisible(save);
  if (save) save_->raise();
}

// Keeps the button 24 pixels from the right and bottom edges. It is sized first, as its width and
// height enter the sum: in a pane of 1000 by 700 a button of 180 by 48 lands at 796, 628.
void PartnerMenuPane::placeSave() {
  save_->adjustSize();
  save_->move(width() - save_->width() - 24, height() - save_->height() - 24);
}

void PartnerMenuPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSave();
}

}  // namespace kestrio
