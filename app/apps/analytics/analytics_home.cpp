/*
 * Loads the sales rows of a date range and shows a spinner, an error page or four tabs over them.
 * The constructor, Retry and a finished date pick start _load, which sets _loading, _error and
 * _rows, then calls showBody and refreshBar to bring the widgets in line. The tab views share one
 * constant row set, so a new result replaces the pointer and builds new views instead of changing
 * rows under old ones. Export writes the current rows to the documents folder and reports the
 * outcome in a snack bar.
 */
#include "app/apps/analytics/analytics_home.h"

#include <QDir>
#include <QEvent>
#include <QTimer>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/analytics/analytics_csv.h"
#include "app/apps/analytics/views/detail_tab.h"
#include "app/apps/analytics/views/hourly_tab.h"
#include "app/apps/analytics/views/overview_tab.h"
#include "app/apps/analytics/views/source_tab.h"
#include "app/router/detached_task.h"
#include "app/services/analytics/item_rollup_reader.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/state/menu_session.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/pickers/pick_date.h"
#include "app/widgets/ui_style.h"

namespace kestrio::analytics {

QString catName(const MenuSession* menu, const QString& catId) {
  if (catId.isEmpty()) return QStringLiteral("Uncategorized");
  if (!menu) return catId;
  const Json node = menu->node("menu", catId.toStdString());
  const QString name = rollupText(node, "name");
  return name.isEmpty() ? catId : name;
}

namespace {

constexpr qint64 kAnalyticsPickSeconds = 31536000;  // 365 days either side of now

// The weekday name follows the default locale, while the month/day order is fixed; the year is not
// part of the label.
QString analyticsYmdLabel(const QDateTime& t) {
  return QLocale().toString(t.date(), QStringLiteral("ddd, MM/dd"));
}

}  // namespace

// The first load comes last because a QCoro task runs at once up to its first suspension: showBody
// and refreshBar touch the stack, tabs and buttons before the constructor returns.
AnalyticsHome::AnalyticsHome(QString storeId, AnalyticsHomeDeps deps, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), deps_(std::move(deps)), onBack_(std::move(onBack)) {
  setObjectName(QStringLiteral("analyticsHome"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  const QDateTime today = now();
  // Starts with the current time of day, whereas a picked range starts at midnight; the query,
  // label and file name take just the date part, so both forms act alike.
  _range = {today, today};

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new AppBar(QStringLiteral("Analytics"), false, this);
  bar->setObjectName(QStringLiteral("analyticsAppBar"));
  bar->showBackButton();
  connect(bar, &AppBar::backRequested, this, [this] {
    if (onBack_) onBack_();
  });
  makeWindowDragArea(bar);
  rangeButton_ = new QToolButton(bar);
  rangeButton_->setObjectName(QStringLiteral("analyticsRange"));
  rangeButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ui::setRole(rangeButton_, "text");
  connect(rangeButton_, &QToolButton::clicked, this, [this] { runDetached(_pickRange()); });
  bar->addAction(rangeButton_);
  export_ = new QToolButton(bar);
  export_->setObjectName(QStringLiteral("analyticsExport"));
  ui::setRole(export_, "icon");
  export_->setText(iconGlyph(QStringLiteral("download")));
  export_->setToolTip(QStringLiteral("Export CSV"));
  export_->setAccessibleName(QStringLiteral("Export CSV"));
  connect(export_, &QToolButton::clicked, this, &AnalyticsHome::_exportCsv);
  bar->addAction(export_);
  bar->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar, deps_.actions));
  bar->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar, deps_.actions));
  root->addWidget(bar);

  body_ = new QStackedWidget(this);
  progress_ = new QWidget(body_);
  auto* progressColumn = new QVBoxLayout(progress_);
  auto* spinner = new QProgressBar(progress_);
  spinner->setObjectName(QStringLiteral("analyticsProgress"));
  // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedWidth(160);
  progressColumn->addStretch(1);
  progressColumn->addWidget(spinner, 0, Qt::AlignCenter);
  progressColumn->addStretch(1);
  body_->addWidget(progress_);

  errorPage_ = new QWidget(body_);
  auto* errorColumn = new QVBoxLayout(errorPage_);
  errorText_ = new QLabel(errorPage_);
  errorText_->setObjectName(QStringLiteral("analyticsError"));
  // Plain text keeps markup characters in a backend message from being rendered as rich text.
  errorText_->setTextFormat(Qt::PlainText);
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  auto* retry = new QPushButton(QStringLiteral("Retry"), errorPage_);
  retry->setObjectName(QStringLiteral("analyticsRetry"));
  ui::setRole(retry, "filled");
  connect(retry, &QPushButton::clicked, this, [this] { runDetached(_load()); });
  errorColumn->addStretch(1);
  errorColumn->addWidget(errorText_);
  errorColumn->addSpacing(12);
  errorColumn->addWidget(retry, 0, Qt::AlignCenter);
  errorColumn->addStretch(1);
  body_->addWidget(errorPage_);

  _tabCtrl = new QTabWidget(body_);
  _tabCtrl->setObjectName(QStringLiteral("analyticsTabs"));
  _tabCtrl->setDocumentMode(true);
  _tabCtrl->tabBar()->setExpanding(false);
  _tabCtrl->tabBar()->setUsesScrollButtons(true);
  _tabCtrl->tabBar()->setElideMode(Qt::ElideNone);
  // An empty array rather than a null pointer, so the views built before the first answer get a
  // row set they can share.
  _rows = std::make_shared<const Json>(Json::array());
  // Empty pages hold the four positions and titles; showBody reads each title back by index and
  // swaps the page, so this order must match its views array.
  for (const char* title : {"Overview", "Hourly", "By Source", "Details"})
    _tabCtrl->addTab(new QWidget, QString::fromLatin1(title));
  body_->addWidget(_tabCtrl);
  styleTabs();
  root->addWidget(body_, 1);

  snacks_ = new SnackBarHost(this);
  refreshBar();
  runDetached(_load());
}

QDateTime AnalyticsHome::now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }

QString AnalyticsHome::rangeText() const {
  return analyticsYmdLabel(_range.start) + QStringLiteral("  ~  ") + analyticsYmdLabel(_range.end);
}

// To be called after a change to _range, _loading or _rows, as the label and the export button
// don't follow them by themselves.
void AnalyticsHome::refreshBar() {
  rangeButton_->setText(QStringLiteral("📅 ") + rangeText());
  // The rows on show may belong to the range before a reload, so no export meanwhile.
  export_->setEnabled(!_loading && _rows && !_rows->empty());
}

// The palette's colours are written into the style sheet as fixed values, so it has to be built
// again when the palette changes.
void AnalyticsHome::styleTabs() {
  const ui::Palette& p = ui::paletteOf(this);
  _tabCtrl->setStyleSheet(
      QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; }"
                     " QTabBar { background: transparent; }"
                     " QTabBar::tab { background: transparent; color: %2; border: none; padding: 10px 18px;"
                     " margin: 0; border-bottom: 3px solid transparent; font-weight: 600; }"
                     " QTabBar::tab:selected { color: %3; border-bottom: 3px solid %3; }"
                     " QTabBar::tab:hover { color: %4; }")
          .arg(ui::css(p.outlineVariant), ui::css(p.onSurfaceVariant), ui::css(p.primary), ui::css(p.onSurface)));
}

void AnalyticsHome::showBody() {
  if (_loading) {
    body_->setCurrentWidget(progress_);
    return;
  }
  if (_error) {
    errorText_->setText(QStringLiteral("Error: ") + *_error);
    body_->setCurrentWidget(errorPage_);
    return;
  }
  // New tab views over the new rows; the selected tab stays.
  const int selected = _tabCtrl->currentIndex();
  // Captures the menu pointer rather than the page, so the menu must outlive any call the detail
  // view makes to this function.
  const CategoryName names = [menu = deps_.menu](const QString& id) { return catName(menu, id); };
  QWidget* views[] = {new OverviewTab(_rows, _tabCtrl), new HourlyTab(_rows, _tabCtrl),
                      new SourceTab(_rows, deps_.kindLabel, _tabCtrl), new DetailTab(_rows, names, _tabCtrl)};
  _tabCtrl->setUpdatesEnabled(false);
  // removeTab detaches a page without deleting it, hence the deleteLater; inserting at the same
  // index keeps the other tabs in place.
  for (int i = 0; i < 4; ++i) {
    const QString title = _tabCtrl->tabText(i);
    QWidget* old = _tabCtrl->widget(i);
    _tabCtrl->removeTab(i);
    old->deleteLater();
    _tabCtrl->insertTab(i, views[i], title);
  }
  // Removing the current tab moves the selection, so the index saved before the loop is put back;
  // -1, meaning no current tab, becomes 0.
  _tabCtrl->setCurrentIndex(selected < 0 ? 0 : selected);
  _tabCtrl->setUpdatesEnabled(true);
  body_->setCurrentWidget(_tabCtrl);
}

// Several palette events before the next event loop turn lead to one rebuild. The null check
// covers events that arrive before the constructor has made the tabs, and the timer is dropped if
// the page is destroyed. While loading or on an error the views are left alone, since the next
// successful load builds them anew.
void AnalyticsHome::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::PaletteChange || restyleQueued_ || !_tabCtrl) return;
  restyleQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    restyleQueued_ = false;
    styleTabs();
    if (!_loading && !_error) showBody();
  });
}

// Overlapping loads are told apart by number: if load 1 is waiting when load 2 starts, loadSeq_ is
// 2, so answer 1 finds 1 != 2 and leaves without clearing _loading, which load 2 still needs.
QCoro::Task<> AnalyticsHome::_load() {
  const int seq = ++loadSeq_;
  _loading = true;
  _error.reset();
  showBody();
  refreshBar();
  // Tested before loadSeq_ after the wait, because no member may be read once the page is gone.
  QPointer<AnalyticsHome> self(this);
  // The page may close while the backend answers; the reader stays until then.
  const std::shared_ptr<ItemRollupReader> reader = deps_.reader;
  // Without a reader this failure stands and takes the same error path as a failed read.
  auto result = reports::ReportRowsResult::failure(reports::ReportReadOutcome::failed, "no backend");
  if (reader) result = co_await reader->rangeRows(storeId_, _ymd(_range.start.date()), _ymd(_range.end.date()));
  // Closed meanwhile, or a later load is under way: this answer is stale.
  if (!self || seq != loadSeq_) co_return;
  if (result.ok()) {
    _rows = std::make_shared<const Json>(std::move(result.value()));
  } else {
    _error = QString::fromStdString(result.message());
    // Emptying the rows keeps those of an earlier range from being exported under the new range's
    // file name.
    _rows = std::make_shared<const Json>(Json::array());
  }
  // Must precede showBody, which would otherwise stay on the spinner.
  _loading = false;
  showBody();
  refreshBar();
}

// A cancelled pick leaves the range and the rows as they are. The selectable limits are counted
// from now, not from the current range: 31536000 s / 86400 s = 365 days.
QCoro::Task<> AnalyticsHome::_pickRange() {
  QPointer<AnalyticsHome> self(this);
  const QDateTime n = now();
  auto picked = co_await pickDateRange(this, DateRange{_range.start.date(), _range.end.date()},
                                       n.addSecs(-kAnalyticsPickSeconds).date(),
                                       n.addSecs(kAnalyticsPickSeconds).date());
  if (!self || !picked) co_return;
  _range = {QDateTime(picked->start, QTime(0, 0)), QDateTime(picked->end, QTime(0, 0))};
  refreshBar();
  co_await _load();
}

// Repeats the button's condition because the method is public and can be called without it. Each
// failure ends in a snack bar and a return.
void AnalyticsHome::_exportCsv() {
  if (_loading || !_rows || _rows->empty()) return;
  // The text is taken from the rows of the tap.
  const QByteArray text = analyticsCsv(*_rows).toUtf8();
  auto fail = [this](const QString& why) {
    SnackBar bar;
    bar.message = QStringLiteral("Export failed: ") + why;
    snacks_->showSnackBar(bar);
  };
  const QString folder = deps_.documentsFolder
                             ? deps_.documentsFolder()
                             : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) return fail(QStringLiteral("no documents folder"));
  if (!QDir().mkpath(folder)) return fail(QStringLiteral("cannot create %1").arg(folder));
  const QString path = folder + QLatin1Char('/') + analyticsCsvFileName(_range.start.date(), _range.end.date());
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // leaves an earlier export of the same range intact, and a successful one overwrites it.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    return fail(file.errorString());
  SnackBar bar;
  bar.message = QStringLiteral("Exported to ") + path;
  bar.durationMs = 4000;
  snacks_->showSnackBar(bar);
}

}  // namespace kestrio::analytics
