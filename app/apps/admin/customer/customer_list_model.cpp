/*
 * Serves one page of customer records to a table view, turning each row into display texts on
 * demand. setPage() replaces rows and rate in one reset, while setHeaders() and setSort() only
 * refresh the header. Sorting and paging are not done here: rows appear in the order they were
 * given.
 */
#include "app/apps/admin/customer/customer_list_model.h"

#include "app/apps/admin/customer/customer_table.h"

namespace kestrio::customer {

CustomerListModel::CustomerListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CustomerListModel::setPage(const std::vector<const Json*>& rows, std::int64_t rate) {
  beginResetModel();
  rows_.clear();
  rows_.reserve(rows.size());
  // Each pointer is dereferenced and must not be null. After the copy, the caller's rows may
  // change or go away.
  for (const Json* row : rows) rows_.push_back(*row);
  rate_ = rate;
  endResetModel();
}

void CustomerListModel::setHeaders(QStringList headers) {
  headers_ = std::move(headers);
  emit headerDataChanged(Qt::Horizontal, 0, kCustomerColumns - 1);
}

// Changes only the arrow drawn by headerData(); the caller supplies the reordered rows through
// setPage().
void CustomerListModel::setSort(int column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
  emit headerDataChanged(Qt::Horizontal, 0, kCustomerColumns - 1);
}

int CustomerListModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent reports zero.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CustomerListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kCustomerColumns; }

QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kCustomerColumns) return {};
  const Json& row = rows_[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  if (role == Qt::DisplayRole) {
    // The balance is worked out from the row's points at rate_ rather than read by column key, so
    // it is handled before the key lookup.
    if (column == kCustomerBalanceColumn) return balanceText(row.value("point", Json(0)).is_number()
                                                                 ? row["point"].get<std::int64_t>()
                                                                 : typedInteger(valueText(row.value("point", Json()))),
                                                             rate_);
    return customerFieldText(row, kCustomerColumnKeys[static_cast<std::size_t>(column)]);
  }
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignVCenter | (customerColumnNumeric(column) ? Qt::AlignRight : Qt::AlignLeft));
  if (role == RowRole) return QString::fromStdString(row.dump());
  return {};
}

QVariant CustomerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kCustomerColumns) return {};
  if (role == Qt::DisplayRole) {
    // Sections beyond the supplied headers get empty text, which covers the time before
    // setHeaders() is called.
    QString text = section < headers_.size() ? headers_[section] : QString();
    // The initial sortColumn_ of -1 matches no section, so no arrow shows until setSort() is
    // called.
    if (section == sortColumn_) text += ascending_ ? QStringLiteral(" ▲") : QStringLiteral(" ▼");
    return text;
  }
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignVCenter | (customerColumnNumeric(section) ? Qt::AlignRight : Qt::AlignLeft));
  return {};
}

}  // namespace kestrio::customer
