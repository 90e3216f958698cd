/*
 * Sums the item rows per hour and shows the hours as grid lines of label, bar, item count, order
 * count and sales. The HourlyTab constructor runs the whole path once: aggregate, drop hours
 * outside 0 to 23, add a text line per remaining hour, then lay one chart across those lines. Text
 * and bars are separate widgets, so they line up only because both come from the same list and use
 * the same line height. The rows are not kept once the tab is built.
 */
#include "app/apps/analytics/views/hourly_tab.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QGridLayout>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "app/apps/analytics/models/analytics_list_models.h"
#include "app/apps/analytics/views/analytics_cards.h"
#include "app/widgets/ui_style.h"

namespace kestrio::analytics {
namespace hourly {

// Hours such as 24 or -1 still get a bucket here; the tab filters them out. A number and a text
// meet in one bucket: 9, 9.7 and "9" all add to hour 9.
std::map<std::int64_t, _HourAgg> _aggregateByHour(const Json& rows) {
  std::map<std::int64_t, _HourAgg> hours;
  if (!rows.is_array()) return hours;
  for (const Json& row : rows) {
    if (isModifierRow(row)) continue;
    // The nullable read matters: with _asInt an unreadable hour would become 0 and be counted as
    // midnight.
    const auto hour = _asIntNull(rollupField(row, "hour"));
    if (!hour) continue;
    _HourAgg& h = hours[*hour];
    h.qty += _asInt(rollupField(row, "item_qty"));
    h.sales += _asNum(rollupField(row, "item_sales"));
    h.orders += _asInt(rollupField(row, "order_count"));
  }
  return hours;
}

// Expects 0 to 23. Hours 0 and 12 need their own cases because both read as 12 on a 12-hour clock;
// 15 gives "3 PM".
QString _hourLabel(std::int64_t hour) {
  if (hour == 0) return QStringLiteral("12 AM");
  if (hour < 12) return QStringLiteral("%1 AM").arg(hour);
  if (hour == 12) return QStringLiteral("12 PM");
  return QStringLiteral("%1 PM").arg(hour - 12);
}

// Both ends of each range are included, so 15, 16 and 21 to 5 fall through to 3. The result is
// also the index of the bar set in hourlyBars.
int _daypart(std::int64_t hour) {
  if (hour >= 6 && hour <= 10) return 0;
  if (hour >= 11 && hour <= 14) return 1;
  if (hour >= 17 && hour <= 20) return 2;
  return 3;
}

QColor _barColor(std::int64_t hour, const ui::Palette& palette) {
  switch (_daypart(hour)) {
    case 0:
      // Where the palette has no tertiary colour, morning and dinner bars share the secondary one.
      return palette.tertiary.isValid() ? palette.tertiary : palette.secondary;
    case 1:
      return palette.primary;
    case 2:
      return palette.secondary;
    default:
      return palette.outline;
  }
}

}  // namespace hourly

// The base class fits the chart to the new size first; the plot area is then stretched over the
// whole view, leaving no margin for axes or legend. That splits the height evenly among the hours,
// and it has to be repeated at every size change because the plot area is set in fixed
// coordinates.
void HourlyBarsView::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  if (chart()) chart()->setPlotArea(QRectF(QPointF(0, 0), QSizeF(event->size())));
}

namespace {

// Used for both the text lines and the chart height; a different value in either would shift the
// bars off their hours.
constexpr int kHourlyLineHeight = 32;

QLabel* hourlyCell(const QString& text, bool right, QWidget* parent, bool heading = false) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  if (heading) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    ui::setRole(label, "caption");
  } else {
    // Only value lines get the fixed height. The heading line lies above the chart and may take
    // the height its font needs.
    label->setFixedHeight(kHourlyLineHeight);
  }
  return label;
}

// One bar set per daypart; each hour's quantity sits in the set of its daypart, 0 in the others.
HourlyBarsView* hourlyBars(const std::vector<std::pair<std::int64_t, hourly::_HourAgg>>& shown,
                           const ui::Palette& p, QWidget* parent) {
  std::int64_t largest = 0;
  for (const auto& [hour, agg] : shown) largest = std::max(largest, agg.qty);
  // True when no hour has a positive quantity; the bars are then all zero and the axis gets a
  // dummy range.
  const bool empty = largest < 1;
  std::array<QBarSet*, 4> sets{};
  static const char* const kHourlyDayparts[] = {"Morning", "Lunch", "Dinner", "Other"};
  // One hour from each daypart, in index order, so that _barColor yields the colour of each set: 8
  // gives 0, 12 gives 1, 18 gives 2, 0 gives 3. Moving the ranges in _daypart means checking these
  // too.
  const std::array<std::int64_t, 4> sample{8, 12, 18, 0};
  QStringList categories;
  for (int part = 0; part < 4; ++part) {
    sets[part] = new QBarSet(QString::fromLatin1(kHourlyDayparts[part]));
    const QColor colour = hourly::_barColor(sample[part], p);
    sets[part]->setColor(colour);
    sets[part]->setBorderColor(colour);
  }
  // A horizontal series puts its first category at the bottom (a reversed category axis
  // does not turn it), so the lines go in from the last: the top bar is the first line's.
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    const auto& [hour, agg] = *it;
    categories << hourly::_hourLabel(hour);
    const int part = hourly::_daypart(hour);
    // Every set gets a value for every hour, since values are matched to categories by position.
    // Hour 12 with quantity 7 adds 0, 7, 0, 0, so the stacked bar shows a single colour.
    for (int s = 0; s < 4; ++s) *sets[s] << (s == part && !empty ? static_cast<double>(agg.qty) : 0.0);
  }
  auto* series = new QHorizontalStackedBarSeries;
  // The series takes ownership of the sets, as the chart does of the series and the axes.
  for (QBarSet* set : sets) series->append(set);
  series->setBarWidth(0.55);
  auto* chart = new QChart;
  chart->addSeries(series);
  chart->legend()->hide();
  chart->setBackgroundVisible(false);
  chart->setMargins(QMargins(0, 0, 0, 0));
  chart->setBackgroundRoundness(0);
  auto* hoursAxis = new QBarCategoryAxis;
  hoursAxis->append(categories);
  hoursAxis->setVisible(false);
  // An axis must belong to the chart before a series can be attached to it.
  chart->addAxis(hoursAxis, Qt::AlignLeft);
  series->attachAxis(hoursAxis);
  auto* valueAxis = new QValueAxis;
  // The largest quantity fills the full width: with a largest of 40, an hour of 10 reaches a
  // quarter of it. The 1.0 keeps the range from having zero length.
  valueAxis->setRange(0, empty ? 1.0 : static_cast<double>(largest));
  valueAxis->setVisible(false);
  chart->addAxis(valueAxis, Qt::AlignBottom);
  series->attachAxis(valueAxis);
  auto* view = new HourlyBarsView(chart, parent);
  view->setObjectName(QStringLiteral("hourlyBars"));
  view->setRenderHint(QPainter::Antialiasing);
  view->setFrameShape(QFrame::NoFrame);
  view->setBackgroundBrush(Qt::NoBrush);
  view->setStyleSheet(QStringLiteral("background: transparent;"));
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setFixedHeight(static_cast<int>(shown.size()) * kHourlyLineHeight);
  return view;
}

}  // namespace

HourlyTab::HourlyTab(RollupRows rows, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hourlyTab"));
  const ui::Palette& p = ui::paletteOf(parent ? parent : this);
  std::vector<std::pair<std::int64_t, hourly::_HourAgg>> shown;
  for (const auto& entry : hourly::_aggregateByHour(rollupList(rows)))
    if (entry.first >= 0 && entry.first <= 23) shown.push_back(entry);

  QVBoxLayout* column = nullptr;
  QWidget* card = analyticsCard(QStringLiteral("Sales by Hour"), &column);
  card->setObjectName(QStringLiteral("salesByHour"));
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  // Any spacing here would make the text lines taller in total than the chart, which is exactly
  // the number of lines times the line height.
  grid->setVerticalSpacing(0);
  grid->addWidget(hourlyCell(QStringLiteral("Hour"), false, card, true), 0, 0);
  grid->addWidget(hourlyCell(QString(), false, card, true), 0, 1);
  grid->addWidget(hourlyCell(QStringLiteral("Items"), true, card, true), 0, 2);
  grid->addWidget(hourlyCell(QStringLiteral("Orders"), true, card, true), 0, 3);
  grid->addWidget(hourlyCell(QStringLiteral("Sales"), true, card, true), 0, 4);
  grid->setColumnMinimumWidth(0, 64);
  // The bar column takes the spare width; the others keep to their content and minimum widths.
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(2, 56);
  grid->setColumnMinimumWidth(3, 56);
  grid->setColumnMinimumWidth(4, 96);
  column->addLayout(grid);
  if (shown.empty()) {
    column->addWidget(analyticsNoData(card));
  } else {
    int line = 1;
    for (const auto& [hour, agg] : shown) {
      auto* label = hourlyCell(hourly::_hourLabel(hour), false, card);
      label->setObjectName(QStringLiteral("hourLabel"));
      grid->addWidget(label, line, 0);
      grid->addWidget(hourlyCell(QString::number(agg.qty), true, card), line, 2);
      grid->addWidget(hourlyCell(QString::number(agg.orders), true, card), line, 3);
      grid->addWidget(hourlyCell(analyticsMoney(agg.sales), true, card), line, 4);
      ++line;
    }
    bars_ = hourlyBars(shown, p, card);
    // Starts below the headings and spans one grid row per hour: three hours give a span of 3 and
    // a chart 96 pixels high.
    grid->addWidget(bars_, 1, 1, static_cast<int>(shown.size()), 1);
  }
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(analyticsPage(card, this));
}

}  // namespace kestrio::analytics
