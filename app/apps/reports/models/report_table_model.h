#pragma once
// The reports' tables as item models: fixed columns (title, share of the width,
// alignment, emphasis) over rows of ready texts.
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "app/domain/reports/report_values.h"

namespace kestrio::reports {

struct ReportColumn {
  QString title;
  double share = 1;  // relative width
  bool alignRight = true;
  bool bold = false;
};

class ReportTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Roles: DisplayRole (the cell text, the header title), TextAlignmentRole (left or right,
  // centred vertically), FontRole (bold for emphasised columns and the header), and
  // ShareRole on the horizontal header (the column's share of the width, a double).
  enum Roles { ShareRole = Qt::UserRole + 1 };

  ReportTableModel(std::vector<ReportColumn> columns, std::vector<QStringList> rows, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<ReportColumn> columns_;
  std::vector<QStringList> rows_;
};

// The hourly table: Hour, Sales, Orders, Guests, Avg Order, Avg/Guest.
std::vector<ReportColumn> hourTableColumns();
std::vector<QStringList> hourTableRows(const std::vector<HourData>& hours);
// The server table: Server, Orders, Gross, Net, Avg Ticket, Guests, Avg/Guest.
std::vector<ReportColumn> serverTableColumns();
std::vector<QStringList> serverTableRows(const std::vector<ServerData>& servers);

}  // namespace kestrio::reports
