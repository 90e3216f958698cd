#pragma once
// The Overview tab: five totals and the ten items and ten modifiers sold most, computed
// from the rows every time the tab is built.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/apps/analytics/models/analytics_list_models.h"
#include "app/apps/analytics/views/rollup_read.h"
#include "kestrio/json.h"

namespace kestrio::analytics {

namespace overview {

struct _Agg {
  std::int64_t itemQty = 0;
  double itemSales = 0;
  std::int64_t modQty = 0;
  double modSales = 0;
  std::int64_t orderCount = 0;
  std::vector<_Entry> topItems;  // at most 10, most sold first
  std::vector<_Entry> topMods;   // at most 10, most sold first
};

// One pass over the rows; ties keep the order in which the entries were first seen.
_Agg _aggregate(const Json& rows);

}  // namespace overview

class OverviewTab : public QWidget {
  Q_OBJECT
 public:
  explicit OverviewTab(RollupRows rows, QWidget* parent = nullptr);
};

}  // namespace kestrio::analytics
