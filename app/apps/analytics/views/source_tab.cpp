/*
 * Groups the item rows by a chosen column and shows the result as two tables side by side. The
 * SourceTab constructor runs the same aggregation twice over the same rows, with the kind column
 * and then the source column, each with its own way of turning a key into a label. Grouping goes
 * by the raw key, and the label is only for display.
 */
#include "app/apps/analytics/views/source_tab.h"

#include <QHash>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/analytics/views/analytics_cards.h"
#include "app/apps/analytics/views/rollup_read.h"
#include "app/domain/orders/order_kinds.h"
#include "app/widgets/ui_style.h"

namespace kestrio::analytics {
namespace source {

std::vector<_BucketAgg> _aggregateBy(const Json& rows, const char* column, const KeyLabel& label) {
  std::vector<_BucketAgg> buckets;
  // Key to position in `buckets`; valid only until the sort below reorders them.
  QHash<QString, std::size_t> at;
  if (rows.is_array()) {
    for (const Json& row : rows) {
      if (isModifierRow(row)) continue;
      const QString key = rollupText(row, column);
      auto it = at.constFind(key);
      std::size_t index;
      if (it == at.constEnd()) {
        index = buckets.size();
        at.insert(key, index);
        // The label is asked once per key, when its bucket is created, and not for the empty key.
        // Two keys with the same label remain two buckets.
        buckets.push_back({key.isEmpty() ? QStringLiteral("(none)") : (label ? label(key) : key), 0, 0, 0});
      } else {
        index = *it;
      }
      _BucketAgg& b = buckets[index];
      b.qty += _asInt(rollupField(row, "item_qty"));
      b.sales += _asNum(rollupField(row, "item_sales"));
      b.orders += _asInt(rollupField(row, "order_count"));
    }
  }
  // Stable, so buckets with equal sales keep their first-seen order.
  std::stable_sort(buckets.begin(), buckets.end(),
                   [](const _BucketAgg& a, const _BucketAgg& b) { return a.sales > b.sales; });
  return buckets;
}

}  // namespace source

namespace {

QWidget* sourceBreakdownCard(const QString& title, const std::vector<_BucketAgg>& buckets, const ui::Palette& p,
                            const char* name) {
  QVBoxLayout* column = nullptr;
  QWidget* card = analyticsCard(title, &column);
  card->setObjectName(QString::fromLatin1(name));
  auto* table = new AnalyticsTable(new BreakdownModel(buckets), p, card);
  column->addWidget(table);
  // The headings stay over "No data".
  if (buckets.empty()) column->addWidget(analyticsNoData(card));
  return card;
}

}  // namespace

SourceTab::SourceTab(RollupRows rows, KeyLabel kindLabel, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sourceTab"));
  // Refers into the shared rows, which the `rows` parameter keeps alive until the constructor
  // ends.
  const Json& list = rollupList(rows);
  const ui::Palette& p = ui::paletteOf(parent ? parent : this);
  // An empty `kindLabel` is allowed: the buckets then show the key itself.
  const auto kinds = source::_aggregateBy(list, "order_kind", kindLabel);
  const auto sources = source::_aggregateBy(list, "order_source", [](const QString& key) {
    return QString::fromStdString(kestrio::sourceLabel(key.toStdString()));
  });
  auto* pair = new AnalyticsPair(sourceBreakdownCard(QStringLiteral("By Order Kind"), kinds, p, "byOrderKind"),
                                 sourceBreakdownCard(QStringLiteral("By Order Source"), sources, p, "byOrderSource"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(analyticsPage(pair, this));
}

}  // namespace kestrio::analytics
