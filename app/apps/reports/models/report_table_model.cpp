/*
 * Presents report rows that are already formatted as text to a Qt table view. Helper functions
 * build matching column and row lists for the hourly and per-server reports, and the model pairs a
 * cell with its column by index alone. Because money and counts become strings before they reach
 * the model, it does no arithmetic, and sorting on its display text would compare text rather than
 * numbers.
 */
#include "app/apps/reports/models/report_table_model.h"

#include <QFont>

#include "app/utils/money.h"

namespace kestrio::reports {
namespace {

QString reportTableMoney(double x) { return QString::fromStdString(moneyGrouped(x)); }

}  // namespace

ReportTableModel::ReportTableModel(std::vector<ReportColumn> columns, std::vector<QStringList> rows, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), rows_(std::move(rows)) {}

// A valid parent means a cell is being asked for its children; a flat table answers zero, or views
// could take cells to have rows beneath them.
int ReportTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const ReportColumn& column = columns_[static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole: {
      // A row may hold fewer cells than there are columns: with 5 cells in a 6-column table,
      // column index 5 gives an empty string instead of reading past the end.
      const QStringList& row = rows_[static_cast<std::size_t>(index.row())];
      return index.column() < row.size() ? row[index.column()] : QString();
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment((column.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::FontRole:
      if (column.bold) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    default:
      return {};
  }
}

// Only the horizontal header has content; ShareRole hands out the column's share value through the
// same call as the title.
QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const ReportColumn& column = columns_[static_cast<std::size_t>(section)];
  switch (role) {
    case Qt::DisplayRole:
      return column.title;
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment((column.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case ShareRole:
      return column.share;
    default:
      return {};
  }
}

std::vector<ReportColumn> hourTableColumns() {
  return {{QStringLiteral("Hour"), 1.5, false},  {QStringLiteral("Sales"), 2, true, true},
          {QStringLiteral("Orders"), 1.5, true}, {QStringLiteral("Guests"), 1.5, true},
          {QStringLiteral("Avg Order"), 2, true}, {QStringLiteral("Avg/Guest"), 2, true}};
}

// Pushes six cells in the order of hourTableColumns(), because position is what ties a value to
// its heading.
std::vector<QStringList> hourTableRows(const std::vector<HourData>& hours) {
  std::vector<QStringList> rows;
  for (const HourData& h : hours)
    rows.push_back({formatHour(h.hour), reportTableMoney(h.sales), QString::number(h.orders), QString::number(h.guests),
                    reportTableMoney(perCount(h.sales, h.orders)), reportTableMoney(perCount(h.sales, h.guests))});
  return rows;
}

std::vector<ReportColumn> serverTableColumns() {
  return {{QStringLiteral("Server"), 2.4, false},    {QStringLiteral("Orders"), 1.0, true},
          {QStringLiteral("Gross"), 1.4, true},      {QStringLiteral("Net"), 1.4, true, true},
          {QStringLiteral("Avg Ticket"), 1.3, true}, {QStringLiteral("Guests"), 1.0, true},
          {QStringLiteral("Avg/Guest"), 1.3, true}};
}

// Pushes seven cells in the order of serverTableColumns(); a change to one list needs the same
// change in the other.
std::vector<QStringList> serverTableRows(const std::vector<ServerData>& servers) {
  std::vector<QStringList> rows;
  for (const ServerData& s : servers)
    rows.push_back({s.shownName(), QString::number(s.orders), reportTableMoney(s.gross), reportTableMoney(s.net()),
                    reportTableMoney(s.averageTicket()), QString::number(s.guests),
                    reportTableMoney(s.averagePerGuest())});
  return rows;
}

}  // namespace kestrio::reports
