#pragma once
// The lines of one ticket as an item model, so the ticket body draws only the rows in
// view. An update compares row by row and announces only the rows that changed.
#include <QAbstractListModel>
#include <vector>

#include "app/apps/orders/ticket/ticket_line_content.h"

namespace kestrio {

class TicketLineModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    LineIdRole = Qt::UserRole + 1,  // text; "" for a line without an id
    PositionRole,                   // int, the line's place in data.details
    SeparatorRole,                  // bool
    SelectedRole,                   // bool
    StateRole,                      // int, a LineState
    QuantityRole,                   // text, "2", "1/2"
    PriceRole,                      // text, "$9.50"
    ModifierCountRole,              // int
  };
  Q_ENUM(Role)

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;  // Display: the label
  QHash<int, QByteArray> roleNames() const override;

  // Same number of lines: only changed rows are announced; otherwise a reset.
  void setLines(std::vector<TicketLineContent> lines);
  const std::vector<TicketLineContent>& lines() const { return lines_; }
  const TicketLineContent& lineAt(int row) const { return lines_.at(static_cast<std::size_t>(row)); }
  // -1 when no line has the id.
  int rowOfId(const std::string& id) const;

 private:
  std::vector<TicketLineContent> lines_;
};

}  // namespace kestrio
