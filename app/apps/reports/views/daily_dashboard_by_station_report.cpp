/*
 * Shows one store's day as totals over a list of stations, and draws the whole view anew at the
 * start and end of a load. The first show starts a load; a later change of store or day starts
 * another. A load marks itself as running, redraws, awaits the rows, then keeps either new lines
 * or an error text and redraws again. Loads share a counter, so an answer overtaken by a newer
 * load is dropped.
 */
#include "app/apps/reports/views/daily_dashboard_by_station_report.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include "app/router/detached_task.h"
#include "app/services/reports/report_reads.h"
#include "app/utils/money.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {
namespace {

QString byStationMoney(double x) { return QString::fromStdString(moneyGrouped(x)); }

// Station names and error texts are data: plain text shows any markup in them as typed, where
// QLabel would otherwise detect and render it.
QLabel* byStationLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

DailyDashboardByStationReport::DailyDashboardByStationReport(ReportContext context, QDateTime date,
                                                             DateChange onDateChange, QString title, QWidget* parent)
    : DatedReportView(parent), context_(std::move(context)), date_(std::move(date)), title_(std::move(title)) {
  setObjectName(QStringLiteral("dailyDashboardByStationReport"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  panel_ = new ReportPanelBase(date_, std::move(onDateChange), context_.now, this);
  outer->addWidget(panel_);
  auto* content = new QWidget;
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(16);
  panel_->setBody(content);
  // No load has run yet, so this first draw shows zero totals and "No data".
  rebuild();
}

void DailyDashboardByStationReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the widget is shown again; the flag keeps the load to the
  // first one.
  if (started_) return;
  started_ = true;
  runDetached(_load());
}

void DailyDashboardByStationReport::setReport(const QString& storeId, const QDateTime& date) {
  // Compared before the members are overwritten, or nothing would ever differ. Only the calendar
  // day counts: moving from 09:00 to 17:00 of one day updates date_ and the panel but reads
  // nothing.
  const bool reload = storeId != context_.storeId || date.date() != date_.date();
  context_.storeId = storeId;
  date_ = date;
  panel_->setDate(date_);
  // Before the first show nothing is read here; showEvent then loads with the store and date just
  // set.
  if (reload && started_) runDetached(_load());
}

QCoro::Task<> DailyDashboardByStationReport::_load() {
  QPointer<DailyDashboardByStationReport> self(this);
  // If day A's load takes number 1 and day B's takes 2 while A still waits, A's answer finds 1 !=
  // 2 and leaves the state alone; loading_ stays true until B ends.
  const int generation = ++generation_;
  loading_ = true;
  error_.clear();
  rebuild();
  const QString ymd = date_.date().toString(Qt::ISODate);
  // Without a reader this failure stands and takes the same path as a failed read.
  ReportRowsResult rows = ReportRowsResult::failure(ReportReadOutcome::failed, "no backend");
  if (context_.reader) rows = co_await context_.reader->dayRows(QStringLiteral("hourly_rollup"), context_.storeId, ymd);
  // The report may be destroyed during the await, so self is tested before any member is read.
  if (!self || generation != generation_) co_return;
  // A failure keeps the lines held only when they are of this day and store: another day's
  // figures would read as this one's.
  const QString of = context_.storeId + QLatin1Char('|') + ymd;
  if (rows.ok()) {
    lines_ = stationLines(rows.value());
    linesOf_ = of;
  } else {
    error_ = QString::fromStdString(rows.message());
    // When a refresh of the same day fails, the lines stay and the totals at the top still count
    // them, though the error text takes the place of the list.
    if (linesOf_ != of) lines_.clear();
  }
  loading_ = false;
  rebuild();
  emit loaded();
}

void DailyDashboardByStationReport::rebuild() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // A click on Refresh or Retry reaches this function while its button is still emitting, so
      // the old widgets are hidden now and deleted later by the event loop.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  QWidget* content = column_->parentWidget();
  const ui::Palette& p = ui::paletteOf(this);
  double net = 0;
  std::int64_t orders = 0;
  for (const StationDash& line : lines_) {
    net += line.net;
    orders += line.orders;
  }
  auto* top = new QWidget(content);
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(0, 0, 0, 0);
  topRow->setSpacing(12);
  topRow->addWidget(new SummaryList({{title_, {}, true},
                                     {QStringLiteral("Stations"), QString::number(lines_.size())},
                                     {QStringLiteral("Net Sales"), byStationMoney(net)},
                                     {QStringLiteral("Orders"), QString::number(orders)}},
                                    top),
                    1);
  auto* refresh = new QPushButton(iconGlyph(QStringLiteral("restore")) + QStringLiteral("  Refresh"), top);
  refresh->setObjectName(QStringLiteral("byStationRefresh"));
  ui::setRole(refresh, "filled");
  refresh->setFixedHeight(52);
  refresh->setEnabled(!loading_);
  connect(refresh, &QPushButton::clicked, this, [this] { runDetached(_load()); });
  topRow->addWidget(refresh, 0, Qt::AlignTop);
  column_->addWidget(top);

  if (loading_) {
    auto* spinner = new QProgressBar(content);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(160);
    column_->addWidget(spinner, 0, Qt::AlignHCenter);
  } else if (!error_.isEmpty()) {
    auto* icon = byStationLabel(iconGlyph(QStringLiteral("priority_high")), content);
    icon->setStyleSheet(QStringLiteral("font-size: 48px; color: %1;").arg(ui::css(p.error)));
    auto* text = byStationLabel(error_, content);
    text->setObjectName(QStringLiteral("reportError"));
    ui::setRole(text, "error");
    auto* retry = new QPushButton(QStringLiteral("Retry"), content);
    connect(retry, &QPushButton::clicked, this, [this] { runDetached(_load()); });
    column_->addWidget(icon, 0, Qt::AlignHCenter);
    column_->addWidget(text, 0, Qt::AlignHCenter);
    column_->addWidget(retry, 0, Qt::AlignHCenter);
  } else if (lines_.empty()) {
    auto* none = byStationLabel(QStringLiteral("No data"), content);
    none->setObjectName(QStringLiteral("reportEmpty"));
    column_->addWidget(none, 0, Qt::AlignHCenter);
  } else {
    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const StationDash& line = lines_[i];
      // Three lines get two dividers: none before the first.
      if (i > 0) {
        auto* divider = new QWidget(list);
        ui::setRole(divider, "divider");
        divider->setAttribute(Qt::WA_StyledBackground);
        divider->setFixedHeight(1);
        listColumn->addWidget(divider);
      }
      auto* row = new QWidget(list);
      row->setObjectName(QStringLiteral("byStationLine"));
      auto* rowLayout = new QHBoxLayout(row);
      rowLayout->setContentsMargins(12, 10, 12, 10);
      auto* texts = new QVBoxLayout;
      auto* name = byStationLabel(line.name, row);
      QFont bold = name->font();
      bold.setBold(true);
      name->setFont(bold);
      // arg fills the lowest markers left, so the calls must keep this order: the first takes %1
      // and %2, the next %3, the last %4.
      auto* subtitle = byStationLabel(QStringLiteral("Gross %1  \u2022  Net %2  \u2022  Orders %3  \u2022  Avg %4")
                                          .arg(byStationMoney(line.gross), byStationMoney(line.net))
                                          .arg(line.orders)
                                          .arg(byStationMoney(line.average())),
                                      row);
      ui::setRole(subtitle, "caption");
      texts->addWidget(name);
      texts->addWidget(subtitle);
      auto* value = byStationLabel(byStationMoney(line.net), row);
      value->setFont(bold);
      value->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(p.primary)));
      rowLayout->addLayout(texts, 1);
      rowLayout->addWidget(value);
      listColumn->addWidget(row);
    }
    listColumn->addStretch(1);
    scroll->setWidget(list);
    column_->addWidget(scroll, 1);
    // Returns before the closing stretch, which belongs to the short states; the list itself takes
    // the spare height.
    return;
  }
  column_->addStretch(1);
}

}  // namespace kestrio::reports
