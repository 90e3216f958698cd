/*
 * Keeps a ticket's lines in display order and serves their fields to item views by role. New
 * content arrives whole through setLines, which either resets the model or overwrites changed rows
 * and signals them. Views then read the new values back through data, while rowOfId turns a line
 * id into a row.
 */
#include "app/apps/orders/ticket/ticket_line_model.h"

namespace kestrio {

int TicketLineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TicketLineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const TicketLineContent& line = lineAt(index.row());
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(line.label);
    case LineIdRole: return QString::fromStdString(line.id);
    case PositionRole: return line.position;
    case SeparatorRole: return line.separator;
    case SelectedRole: return line.selected;
    case StateRole: return static_cast<int>(line.state);
    case QuantityRole: return QString::fromStdString(line.qtyText);
    case PriceRole: return QString::fromStdString(line.priceText);
    case ModifierCountRole: return static_cast<int>(line.mods.size());
    default: return {};
  }
}

QHash<int, QByteArray> TicketLineModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(LineIdRole, "lineId");
  names.insert(PositionRole, "position");
  names.insert(SeparatorRole, "separator");
  names.insert(SelectedRole, "selected");
  names.insert(StateRole, "state");
  names.insert(QuantityRole, "quantity");
  names.insert(PriceRole, "price");
  names.insert(ModifierCountRole, "modifierCount");
  return names;
}

void TicketLineModel::setLines(std::vector<TicketLineContent> lines) {
  // Rows are paired by position, so a different count forces a reset; past this point both vectors
  // have equal length and one index fits both.
  if (lines.size() != lines_.size()) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
    return;
  }
  // Announce runs of changed rows, so one edit repaints one line.
  int first = -1;
  // Runs one step past the last row so a run reaching the end is still announced: with 3 lines and
  // rows 1 and 2 changed, step 3 counts as unchanged and emits 1 to 2.
  for (int row = 0; row <= static_cast<int>(lines.size()); ++row) {
    const bool changed = row < static_cast<int>(lines.size()) && !(lines[row] == lines_[row]);
    if (changed) {
      lines_[row] = std::move(lines[row]);
      if (first < 0) first = row;
    } else if (first >= 0) {
      emit dataChanged(index(first), index(row - 1));
      first = -1;
    }
  }
}

int TicketLineModel::rowOfId(const std::string& id) const {
  // Lines without an id hold empty text, so an empty search would match the first of them.
  if (id.empty()) return -1;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace kestrio
