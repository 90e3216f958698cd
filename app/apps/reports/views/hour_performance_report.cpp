/*
 * Turns one day's rows of the hourly rollup into the widgets of the hour report. buildBody
 * converts the rows to a list of hours once, and that one list feeds the sums on the cards, the
 * bar chart and the table, so the three agree. The chart keeps its own copy of the list, because
 * its tooltips are looked up by bar index long after buildBody has returned.
 */
#include "app/apps/reports/views/hour_performance_report.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/apps/reports/models/report_table_model.h"
#include "app/apps/reports/views/report_table.h"
#include "app/utils/money.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {

HourlySalesChart::HourlySalesChart(const std::vector<HourData>& hours, QWidget* parent)
    : QWidget(parent), hours_(hours) {
  setObjectName(QStringLiteral("hourlySalesChart"));
  ui::setRole(this, "card");
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(300);
  // The parent's palette is preferred because the chart is still being built here; buildBody
  // passes the report as parent for this reason.
  const ui::Palette& p = ui::paletteOf(parent ? parent : this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 4);
  auto* title = new QLabel(QStringLiteral("Sales by Hour"), this);
  QFont tf = title->font();
  tf.setBold(true);
  title->setFont(tf);
  column->addWidget(title);

  auto* set = new QBarSet(QStringLiteral("Sales"));
  set->setColor(p.primary);
  set->setBorderColor(p.primary);
  QStringList categories;
  // Value and label are appended in the same pass, so bar i, category i and hours_[i] are the same
  // hour. tooltipAt relies on this: skipping an hour here would shift the tooltips.
  for (const HourData& h : hours_) {
    *set << h.sales;
    categories << formatHourShort(h.hour);
  }
  // The bar width is a share of each category's slot, not pixels: 12 hours still get 0.35, 13 get
  // 0.6.
  auto* series = new QBarSeries;
  series->append(set);
  // Bars about 16 wide whatever the number of hours.
  series->setBarWidth(hours_.size() > 12 ? 0.6 : 0.35);

  // The chart has no owner until the QChartView below takes it over.
  chart_ = new QChart;
  chart_->addSeries(series);
  chart_->legend()->hide();
  chart_->setBackgroundVisible(false);
  chart_->setMargins(QMargins(0, 0, 0, 0));
  chart_->setAnimationOptions(QChart::SeriesAnimations);
  chart_->setAnimationDuration(150);
  QFont axisFont = font();
  axisFont.setPointSize(10);

  auto* hoursAxis = new QBarCategoryAxis;
  hoursAxis->append(categories);
  hoursAxis->setGridLineVisible(false);
  hoursAxis->setLineVisible(false);
  hoursAxis->setLabelsFont(axisFont);
  hoursAxis->setLabelsColor(p.onSurfaceVariant);
  // The axis has to be in the chart before the series can attach to it; the same order holds for
  // the value axis.
  chart_->addAxis(hoursAxis, Qt::AlignBottom);
  series->attachAxis(hoursAxis);

  const SalesAxis axis = salesAxis(hours_);
  // A category axis serves as the value axis so that the texts of salesAxis can stand at chosen
  // values; the OnValue position puts each text at its value instead of between two. QCategoryAxis
  // drops a repeated text or a value not above the last one, so the labels must ascend and differ.
  auto* valueAxis = new QCategoryAxis;
  valueAxis->setRange(0, axis.top);
  valueAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  for (const auto& [value, text] : axis.labels) valueAxis->append(text, value);
  valueAxis->setLineVisible(false);
  valueAxis->setLabelsFont(axisFont);
  valueAxis->setLabelsColor(p.onSurfaceVariant);
  // Without sales there is no grid to draw, only the 0 to 1 axis.
  valueAxis->setGridLineVisible(axis.gridStep > 0);
  QPen grid(p.outlineVariant);
  grid.setWidth(1);
  valueAxis->setGridLinePen(grid);
  chart_->addAxis(valueAxis, Qt::AlignLeft);
  series->attachAxis(valueAxis);

  connect(set, &QBarSet::hovered, this, [this](bool on, int index) {
    if (on)
      QToolTip::showText(QCursor::pos(), tooltipAt(index), this);
    else
      QToolTip::hideText();
  });

  auto* view = new QChartView(chart_, this);
  view->setRenderHint(QPainter::Antialiasing);
  view->setFrameShape(QFrame::NoFrame);
  view->setBackgroundBrush(Qt::NoBrush);
  view->setStyleSheet(QStringLiteral("background: transparent;"));
  column->addWidget(view, 1);
}

// An index outside the list gives an empty text, for which QToolTip shows nothing.
QString HourlySalesChart::tooltipAt(int index) const {
  if (index < 0 || index >= static_cast<int>(hours_.size())) return {};
  const HourData& h = hours_[static_cast<std::size_t>(index)];
  return formatHour(h.hour) + QLatin1Char('\n') + QString::fromStdString(moneyGrouped(h.sales));
}

HourPerformanceReport::HourPerformanceReport(ReportContext context, QDateTime date, DateChange onDateChange,
                                             QWidget* parent)
    : DayReportView(std::move(context), QStringLiteral("hourly_rollup"), std::move(date), std::move(onDateChange),
                    parent) {
  setObjectName(QStringLiteral("hourPerformanceReport"));
}

// Returns null when the rows hold no hours, so the caller must handle a missing body. Otherwise
// the body comes back without a parent, for the caller to place.
QWidget* HourPerformanceReport::buildBody(const Json& rows) {
  const std::vector<HourData> hours = hourlyData(rows);
  if (hours.empty()) return nullptr;
  double sales = 0;
  std::int64_t orders = 0, guests = 0;
  for (const HourData& h : hours) {
    sales += h.sales;
    orders += h.orders;
    guests += h.guests;
  }
  const ui::Palette& p = ui::paletteOf(this);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  // The third card falls back to the secondary colour when the palette has no valid tertiary one.
  column->addWidget(reportCardRow(
      {reportSummaryCard(QStringLiteral("Total Sales"), QString::fromStdString(moneyGrouped(sales)),
                         QStringLiteral("payments"), p.primary),
       reportSummaryCard(QStringLiteral("Total Orders"), QString::number(orders), QStringLiteral("receipt"),
                         p.secondary),
       reportSummaryCard(QStringLiteral("Total Guests"), QString::number(guests), QStringLiteral("people"),
                         p.tertiary.isValid() ? p.tertiary : p.secondary)},
      body));
  // The report is the parent only during construction; adding the chart to the column moves it
  // under body, and it is deleted with body.
  column->addWidget(new HourlySalesChart(hours, this));
  column->addWidget(reportTableCard(QStringLiteral("Hourly Breakdown"),
                                    new ReportTableModel(hourTableColumns(), hourTableRows(hours)), p, body));
  column->addStretch(1);
  return body;
}

}  // namespace kestrio::reports
