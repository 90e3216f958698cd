#pragma once
// The analytics tabs' lists as item models: the ranked items and modifiers of the
// Overview and the order kind and source breakdowns of By Source, each over ready
// aggregates.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <cstdint>
#include <vector>

namespace kestrio::analytics {

// One item or modifier of a ranked list.
struct _Entry {
  QString name;
  std::int64_t qty = 0;
  double sales = 0;
};

// One key of a breakdown.
struct _BucketAgg {
  QString label;
  std::int64_t qty = 0;
  double sales = 0;
  std::int64_t orders = 0;
};

// "$", thousands grouping, two decimals, a minus before the "$".
QString analyticsMoney(double amount);
// The share of `sales` in `total` with one decimal (halves away from zero) and "%";
// "-" when the total is not above zero.
QString _shareText(double sales, double total);

class AnalyticsListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Roles: DisplayRole (cell text, header title), TextAlignmentRole (names left, figures
  // right), FontRole (the names of ranks 1 to 3 bolder), ForegroundRole (the rank of 1 to
  // 3 in the accent colour, lines from rank 4 dimmed), and on the horizontal header
  // ShareRole (the column's share of the width, a double).
  enum Roles { ShareRole = Qt::UserRole + 1 };

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 protected:
  struct Column {
    QString title;
    double share;
    bool alignRight;
  };
  AnalyticsListModel(std::vector<Column> columns, std::vector<QStringList> cells, bool ranked, QColor accent,
                     QColor dim, QObject* parent);

 private:
  std::vector<Column> columns_;
  std::vector<QStringList> cells_;
  bool ranked_;
  QColor accent_;
  QColor dim_;
};

// "#", "Name", "Qty", "Sales": one line per entry, ranked from 1.
class TopListModel : public AnalyticsListModel {
  Q_OBJECT
 public:
  TopListModel(const std::vector<_Entry>& entries, QColor accent, QColor dim, QObject* parent = nullptr);
};

// "Type", "Orders", "Items", "Sales", "%": one line per bucket; shares of the buckets' total.
class BreakdownModel : public AnalyticsListModel {
  Q_OBJECT
 public:
  explicit BreakdownModel(const std::vector<_BucketAgg>& buckets, QObject* parent = nullptr);
};

}  // namespace kestrio::analytics
