#pragma once
// The rows of the customer list's current page as a table model: twelve columns of a
// display map, the balance at the page's rate.
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::customer {

class CustomerListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Roles {
    RowRole = Qt::UserRole + 1,  // the row's display map (QVariant of its JSON text)
  };

  explicit CustomerListModel(QObject* parent = nullptr);

  // The page's rows (copied), the balance rate and the header texts; one reset.
  void setPage(const std::vector<const Json*>& rows, std::int64_t rate);
  void setHeaders(QStringList headers);
  // Shows the arrow of the sorted column.
  void setSort(int column, bool ascending);

  const Json& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<Json> rows_;
  std::int64_t rate_ = 10;
  QStringList headers_;
  int sortColumn_ = -1;
  bool ascending_ = true;
};

}  // namespace kestrio::customer
