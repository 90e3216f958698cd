/*
 * Turns ready aggregates into tables of finished text for the views. Each concrete model passes
 * its column layout and preformatted cells to the shared base, which then answers the view's
 * questions about text, alignment, font and colour. The cells are built once in the constructor
 * and nothing here changes them later, so new figures need a new model. Column weights travel
 * through the horizontal header under ShareRole.
 */
#include "app/apps/analytics/models/analytics_list_models.h"

#include <QFont>
#include <cmath>

#include "app/utils/money.h"

namespace kestrio::analytics {

QString analyticsMoney(double amount) { return QString::fromStdString(moneyGrouped(amount)); }

QString _shareText(double sales, double total) {
  // Written as a negation so that a NaN total also ends in "-", along with zero and negative
  // totals.
  if (!(total > 0)) return QStringLiteral("-");
  // For example, 49 of 400 is 12.25; times ten that is 122.5, which rounds to 123 and reads
  // "12.3%".
  const double share = sales / total * 100;
  // std::round takes halves away from zero; the small nudge keeps a share that is a half
  // in decimal (12.25) from reading as just under it in binary.
  const double tenths = std::round(share * 10 + (share >= 0 ? 1e-9 : -1e-9));
  return QString::number(tenths / 10, 'f', 1) + QStringLiteral("%");
}

AnalyticsListModel::AnalyticsListModel(std::vector<Column> columns, std::vector<QStringList> cells, bool ranked,
                                       QColor accent, QColor dim, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(std::move(columns)),
      cells_(std::move(cells)),
      ranked_(ranked),
      accent_(accent),
      dim_(dim) {}

// A flat table: a valid parent is a cell, and cells have no children.
int AnalyticsListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int AnalyticsListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant AnalyticsListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const Column& column = columns_[static_cast<std::size_t>(index.column())];
  // Rows count from 0, so these are ranks 1 to 3.
  const bool top = index.row() < 3;
  switch (role) {
    case Qt::DisplayRole:
      // value() yields an empty string where a row has fewer cells than there are columns.
      return cells_[static_cast<std::size_t>(index.row())].value(index.column());
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment((column.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::FontRole:
      if (ranked_ && top && index.column() <= 1) {
        // Carries the bold attribute alone, so the view's own family and size still apply. It
        // covers the rank number as well as the name.
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    case Qt::ForegroundRole:
      if (!ranked_) return {};
      // An invalid colour becomes an empty variant, which leaves the view its normal text colour.
      if (top) return index.column() == 0 && accent_.isValid() ? QVariant(accent_) : QVariant();
      return dim_.isValid() ? QVariant(dim_) : QVariant();
    default:
      return {};
  }
}

QVariant AnalyticsListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const Column& column = columns_[static_cast<std::size_t>(section)];
  if (role == Qt::DisplayRole) return column.title;
  if (role == ShareRole) return column.share;
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::Alignment((column.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  return {};
}

namespace {

// Ranks follow the order of the entries as given, with no sorting here, so the caller must pass
// them best first. Equal entries still get different ranks.
std::vector<QStringList> topListCells(const std::vector<_Entry>& entries) {
  std::vector<QStringList> cells;
  cells.reserve(entries.size());
  int rank = 1;
  for (const _Entry& e : entries)
    cells.push_back({QString::number(rank++), e.name, QString::number(e.qty), analyticsMoney(e.sales)});
  return cells;
}

std::vector<QStringList> breakdownCells(const std::vector<_BucketAgg>& buckets) {
  // The total needs its own pass before the first share can be written. Sales of 30 and 10 give
  // 75.0% and 25.0%.
  double total = 0;
  for (const _BucketAgg& b : buckets) total += b.sales;
  std::vector<QStringList> cells;
  cells.reserve(buckets.size());
  for (const _BucketAgg& b : buckets)
    cells.push_back({b.label, QString::number(b.orders), QString::number(b.qty), analyticsMoney(b.sales),
                     _shareText(b.sales, total)});
  return cells;
}

}  // namespace

// The weights are relative and add up to 6, so Name takes half of the width.
TopListModel::TopListModel(const std::vector<_Entry>& entries, QColor accent, QColor dim, QObject* parent)
    : AnalyticsListModel({{QString(), 0.5, false},
                          {QStringLiteral("Name"), 3, false},
                          {QStringLiteral("Qty"), 1, true},
                          {QStringLiteral("Sales"), 1.5, true}},
                         topListCells(entries), true, accent, dim, parent) {}

// Unranked, so the two colours are never looked at and can stay invalid.
BreakdownModel::BreakdownModel(const std::vector<_BucketAgg>& buckets, QObject* parent)
    : AnalyticsListModel({{QStringLiteral("Type"), 2.5, false},
                          {QStringLiteral("Orders"), 1, true},
                          {QStringLiteral("Items"), 1, true},
                          {QStringLiteral("Sales"), 1.5, true},
                          {QStringLiteral("%"), 1, true}},
                         breakdownCells(buckets), false, QColor(), QColor(), parent) {}

}  // namespace kestrio::analytics
