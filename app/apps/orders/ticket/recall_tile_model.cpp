#include "app/apps/orders/ticket/recall_tile_model.h"

namespace kestrio {

int RecallTileModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant RecallTileModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const RecallTileData& t = tileAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return QStringLiteral("#") + QString::fromStdString(t.daily_seq.empty() ? t.order_id : t.daily_seq);
    case OrderIdRole: return QString::fromStdString(t.order_id);
    case KindRole: return QString::fromStdString(t.kind);
    case GrandTotalRole: return QString::fromStdString(t.grand_total);
    case DailySeqRole: return QString::fromStdString(t.daily_seq);
    case VoidedRole: return t.voided;
    case PaidRole: return t.paid;
    case AttentionRole: return t.attention;
    case SplitCountRole: return static_cast<int>(t.split_count);
    default: return {};
  }
}

QHash<int, QByteArray> RecallTileModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(OrderIdRole, "orderId");
  names.insert(KindRole, "kind");
  names.insert(GrandTotalRole, "grandTotal");
  names.insert(DailySeqRole, "dailySeq");
  names.insert(VoidedRole, "voided");
  names.insert(PaidRole, "paid");
  names.insert(AttentionRole, "attention");
  names.insert(SplitCountRole, "splitCount");
  return names;
}

void RecallTileModel::setOrders(const std::vector<const Json*>& orders) {
  std::vector<RecallTileData> tiles;
  tiles.reserve(orders.size());
  for (const Json* o : orders)
    if (o) tiles.push_back(tileFromOrder(*o));
  setTiles(std::move(tiles));
}

void RecallTileModel::setTiles(std::vector<RecallTileData> tiles) {
  if (tiles.size() != tiles_.size()) {
    beginResetModel();
    tiles_ = std::move(tiles);
    endResetModel();
    return;
  }
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (tiles[i] == tiles_[i]) continue;
    tiles_[i] = std::move(tiles[i]);
    emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
  }
}

void RecallTileModel::setTileAt(int row, RecallTileData tile) {
  if (row < 0 || row >= static_cast<int>(tiles_.size())) return;
  auto& held = tiles_[static_cast<std::size_t>(row)];
  if (held == tile) return;
  held = std::move(tile);
  emit dataChanged(index(row), index(row));
}

}  // namespace kestrio
