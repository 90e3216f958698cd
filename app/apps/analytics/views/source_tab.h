#pragma once
// The By Source tab: item sales broken down by order kind and by order source, each
// bucket with its share of its card's sales.
#include <QWidget>
#include <functional>
#include <vector>

#include "app/apps/analytics/models/analytics_list_models.h"
#include "app/apps/analytics/views/overview_tab.h"

namespace kestrio::analytics {

using KeyLabel = std::function<QString(const QString& key)>;

namespace source {

// Item rows only, one bucket per exact key ("(none)" for the empty key), most sales
// first; ties keep the order in which the keys were first seen.
std::vector<_BucketAgg> _aggregateBy(const Json& rows, const char* column, const KeyLabel& label);

}  // namespace source

class SourceTab : public QWidget {
  Q_OBJECT
 public:
  // `kindLabel`: an order kind's catalogue label (none: the key itself).
  SourceTab(RollupRows rows, KeyLabel kindLabel, QWidget* parent = nullptr);
};

}  // namespace kestrio::analytics
