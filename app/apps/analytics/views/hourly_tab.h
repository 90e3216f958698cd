#pragma once
// The Hourly tab: item sales per hour of the day, each hour on a line with a bar of its
// quantity coloured by the part of the day.
#include <QChartView>
#include <QColor>
#include <QWidget>
#include <cstdint>
#include <map>

#include "app/apps/analytics/views/rollup_read.h"

namespace kestrio::ui {
struct Palette;
}

namespace kestrio::analytics {
namespace hourly {

struct _HourAgg {
  std::int64_t qty = 0;
  double sales = 0;
  std::int64_t orders = 0;
};

// Item rows with a readable hour, one bucket per hour value, in ascending hour order.
std::map<std::int64_t, _HourAgg> _aggregateByHour(const Json& rows);
// "12 AM", "1 AM" .. "11 AM", "12 PM", "1 PM" .. "11 PM".
QString _hourLabel(std::int64_t hour);
// The part of the day: 0 morning (6 to 10), 1 lunch (11 to 14), 2 dinner (17 to 20),
// 3 every other hour.
int _daypart(std::int64_t hour);
// The daypart's colour: tertiary (secondary without one), primary, secondary, outline.
QColor _barColor(std::int64_t hour, const ui::Palette& palette);

}  // namespace hourly

// The bars of the shown hours, one per line, its plot area the whole view so each bar
// sits on its hour's line.
class HourlyBarsView : public QChartView {
  Q_OBJECT
 public:
  using QChartView::QChartView;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class HourlyTab : public QWidget {
  Q_OBJECT
 public:
  explicit HourlyTab(RollupRows rows, QWidget* parent = nullptr);
  // The bar column; null when there is no hour to show.
  HourlyBarsView* bars() const { return bars_; }

 private:
  HourlyBarsView* bars_ = nullptr;
};

}  // namespace kestrio::analytics
