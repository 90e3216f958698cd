#pragma once
// The menu editor's tiles. Each grid keeps its tiles in a list model and draws them
// through one delegate, so a menu of thousands of items redraws without a widget per tile.
#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

namespace kestrio {

// What a tile shows; the page computes all of it.
struct TileLook {
  QString key;   // "group-", "cat-" or "item-" and the node id: the tile's identity
  QString id;
  QString name;  // display name
  bool selected = false;
  QColor background;
  QColor text;
  std::optional<double> fontSize;       // the name's size; none: the tile's own
  QString price;                        // item tiles: the formatted price, empty for none
  bool showPrice = true;                // item tiles
  std::optional<double> priceFontSize;  // item tiles
  bool operator==(const TileLook&) const = default;
};

enum class TileKind { group, category, item };

// The three tiles' drawing: rounded 8, a 2-pixel border in `selection` when selected.
struct GroupTile {
  static void paint(QPainter& p, const QRectF& r, const TileLook& look, const QFont& base, const QColor& selection);
  static QSize size(const TileLook& look, const QFont& base);
};
struct CategoryTile {
  static void paint(QPainter& p, const QRectF& r, const TileLook& look, const QFont& base, const QColor& selection);
};
struct ItemTile {
  static void paint(QPainter& p, const QRectF& r, const TileLook& look, const QFont& base, const QColor& selection);
  // Name and price sizes by the height inside the padding, where no setting gives one.
  static std::pair<double, double> defaultSizes(double innerHeight);
};

class TileModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int kLookRole = Qt::UserRole + 1;
  static constexpr int kKeyRole = Qt::UserRole + 2;
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Same tiles in the same order: only the changed rows are announced.
  void setTiles(std::vector<TileLook> tiles);
  const std::vector<TileLook>& tiles() const { return tiles_; }

 private:
  std::vector<TileLook> tiles_;
};

class TileDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  TileDelegate(TileKind kind, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setSelectionColor(QColor c) { selection_ = c; }
  QSize tileSize;  // grids: the cell without its spacing

 private:
  TileKind kind_;
  QColor selection_;
};

// A row (groups) or a four-column grid of tiles: a tap reports the tile's id, a drag
// reports its old index and the index of the tile it was dropped on.
class TileGridView : public QListView {
  Q_OBJECT
 public:
  // aspect 0: one sideways row of tiles sized by their names.
  TileGridView(TileKind kind, double aspect, QWidget* parent = nullptr);
  TileModel* tiles() const { return model_; }
  TileDelegate* delegate() const { return delegate_; }
  // The tile height the grid's width gives.
  double tileHeight() const;
  static constexpr int kColumns = 4;
  static constexpr int kSpacing = 6;

 signals:
  void tapped(const QString& id);
  void dropped(int from, int onto);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCells();
  TileKind kind_;
  double aspect_;
  TileModel* model_;
  TileDelegate* delegate_;
  int pressed_ = -1;
  QPoint pressPos_;
  bool dragging_ = false;
};

}  // namespace kestrio
