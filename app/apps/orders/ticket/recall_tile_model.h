#pragma once
// Order tiles as an item model over tile records, for the recall lists and pickers.
#include <QAbstractListModel>
#include <vector>

#include "app/apps/orders/ticket/recall_tile_data.h"

namespace kestrio {

class RecallTileModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    OrderIdRole = Qt::UserRole + 1,  // text
    KindRole,                        // text, as stored
    GrandTotalRole,                  // money text
    DailySeqRole,                    // text
    VoidedRole,                      // bool
    PaidRole,                        // bool
    AttentionRole,                   // bool: the tile blinks
    SplitCountRole,                  // int
  };
  Q_ENUM(Role)

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;  // Display: "#<seq>"
  QHash<int, QByteArray> roleNames() const override;

  // Built from orders with tileFromOrder; an unchanged count announces changed rows only.
  void setOrders(const std::vector<const Json*>& orders);
  void setTiles(std::vector<RecallTileData> tiles);
  // One row in place; announced when it changed.
  void setTileAt(int row, RecallTileData tile);
  const RecallTileData& tileAt(int row) const { return tiles_.at(static_cast<std::size_t>(row)); }

 private:
  std::vector<RecallTileData> tiles_;
};

}  // namespace kestrio
