/*
 * Draws the tiles and turns mouse input on them into taps and drops. New looks enter through the
 * model's setTiles, which tells the view what changed; the view then calls the delegate, which
 * fetches a row's look by pointer and hands it to the painter for its kind. Cell sizes run the
 * other way: a resize computes them from the viewport's width and stores the tile size in the
 * delegate. The mouse handlers replace those of QListView and only emit signals, so selection and
 * order change only when new looks are set.
 */
#include "app/apps/admin/menu_edit/widgets/tiles.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kestrio {
namespace {

// The path is inset by 1 because a 2-pixel pen is centred on it and reaches 1 pixel outwards,
// which keeps the border within r. The render hint and the pen stay changed for the caller.
void tilesFrame(QPainter& p, const QRectF& r, const TileLook& look, const QColor& selection) {
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(r.adjusted(1, 1, -1, -1), 8, 8);
  p.fillPath(path, look.background);
  if (look.selected) {
    p.setPen(QPen(selection, 2));
    p.drawPath(path);
  }
}

// A missing, zero or negative size keeps the base font's own. Others are rounded, 13.5 to 14, and
// held to at least 1, since 0.3 would round to 0, which setPixelSize does not accept.
QFont tilesFont(const QFont& base, std::optional<double> size, int weight, double spacing) {
  QFont f = base;
  if (size && *size > 0) f.setPixelSize(std::max(1, static_cast<int>(std::lround(*size))));
  f.setWeight(static_cast<QFont::Weight>(weight));
  if (spacing > 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return f;
}

}  // namespace

void GroupTile::paint(QPainter& p, const QRectF& r, const TileLook& look, const QFont& base, const QColor& selection) {
  tilesFrame(p, r, look, selection);
  const QFont f = tilesFont(base, look.fontSize, look.selected ? 700 : 500, 0.4);
  p.setFont(f);
  p.setPen(look.text);
  const QRectF inner = r.adjusted(14, 10, -14, -10);
  const QString text = QFontMetrics(f).elidedText(look.name.toUpper(), Qt::ElideRight, static_cast<int>(inner.width()));
  p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// Measures with the bold weight whether or not the tile is selected, so selecting it does not
// change its width. The 28 and 20 are the padding that paint takes off both sides: a name 100
// pixels wide gives a tile of 130. Beyond 260 the tile stops growing and paint elides the name.
QSize GroupTile::size(const TileLook& look, const QFont& base) {
  const QFont f = tilesFont(base, look.fontSize, 700, 0.4);
  const QFontMetrics m(f);
  return {std::min(260, m.horizontalAdvance(look.name.toUpper()) + 28 + 2), m.height() + 20 + 2};
}

void CategoryTile::paint(QPainter& p, const QRectF& r, const TileLook& look, const QFont& base,
                         const QColor& selection) {
  tilesFrame(p, r, look, selection);
  const QFont f = tilesFont(base, look.fontSize, look.selected ? 700 : 500, 0.5);
  p.setFont(f);
  p.setPen(look.text);
  const QRectF inner = r.adjusted(12, 10, -12, -10);
  const QString text = QFontMetrics(f).elidedText(look.name.toUpper(), Qt::ElideRight, static_cast<int>(inner.width()));
  p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// The limits are exclusive: a tile 70 high has 58 left inside its padding and gets 14 and 10,
// while an inner height of exactly 70 gets 15 and 13.
std::pair<double, double> ItemTile::defaultSizes(double h) {
  if (h < 55) return {13, 9};
  if (h < 70) return {14, 10};
  if (h < 85) return {15, 13};
  return {16, 14};
}

void ItemTile::paint(QPainter& p, const QRectF& r, const TileLook& look, const QFont& base, const QColor& selection) {
  tilesFrame(p, r, look, selection);
  const QRectF inner = r.adjusted(6, 6, -6, -6);
  const auto [nameSize, priceSize] = defaultSizes(inner.height());
  const QFont nameFont = tilesFont(base, look.fontSize.value_or(nameSize), 600, 0);
  const QFont priceFont = tilesFont(base, look.priceFontSize.value_or(priceSize), 500, 0);
  // A hidden or empty price takes no height, so the name is then centred alone.
  const bool withPrice = look.showPrice && !look.price.isEmpty();
  const QFontMetricsF nm(nameFont), pm(priceFont);
  // Two lines of name at most, elided on the second.
  QStringList lines;
  const QStringList words = look.name.split(QLatin1Char(' '));
  QString line;
  int used = 0;
  // Greedy wrap: a word joins the line while the result fits. The first word of a line is taken
  // even when it is too wide, and is elided later. On leaving the loop early, used is the index of
  // the first word not yet on a line. With A B C D and room for one word a line, the lines are A
  // and B and used is 2.
  for (; used < words.size(); ++used) {
    const QString next = line.isEmpty() ? words[used] : line + QLatin1Char(' ') + words[used];
    if (!line.isEmpty() && nm.horizontalAdvance(next) > inner.width()) {
      lines << line;
      line = words[used];
      if (lines.size() == 1) continue;
      break;
    }
    line = next;
  }
  if (lines.size() < 2) {
    lines << line;
  }
  // The words left over go back onto the second line, "B C D" in that example, so that eliding it
  // shows that the name goes on.
  if (lines.size() == 2 && used < words.size()) lines[1] += QLatin1Char(' ') + words.mid(used).join(QLatin1Char(' '));
  for (QString& l : lines) l = nm.elidedText(l, Qt::ElideRight, inner.width());
  const double nameHeight = nm.height() * static_cast<double>(lines.size());
  const double total = nameHeight + (withPrice ? pm.height() : 0);
  // Text taller than the tile starts at the top edge and runs over below, instead of being cut at
  // both ends.
  double y = inner.top() + std::max(0.0, (inner.height() - total) / 2);
  p.setFont(nameFont);
  p.setPen(look.text);
  for (const QString& l : lines) {
    p.drawText(QRectF(inner.left(), y, inner.width(), nm.height()), Qt::AlignCenter | Qt::TextSingleLine, l);
    y += nm.height();
  }
  if (withPrice) {
    QColor c = look.text;
    c.setAlphaF(c.alphaF() * 0.9);
    p.setFont(priceFont);
    p.setPen(c);
    p.drawText(QRectF(inner.left(), y, inner.width(), pm.height()), Qt::AlignCenter | Qt::TextSingleLine,
               pm.elidedText(look.price, Qt::ElideRight, inner.width()));
  }
}

int TileModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent, which is a tile, has no children.
  return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant TileModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(tiles_.size())) return {};
  const TileLook& t = tiles_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return t.name;
    case kKeyRole:
      return t.key;
    case kLookRole:
      // The pointer leads into tiles_, so it holds only until the next setTiles; use it at once
      // and do not keep it.
      return QVariant::fromValue(static_cast<const void*>(&t));
    default:
      return {};
  }
}

// Keys are compared by position. A changed count, key or order resets the whole model, while keys
// a, b with a new name for b announce only row 1. Selection is part of the comparison, so
// selecting another tile redraws just the old and the new one.
void TileModel::setTiles(std::vector<TileLook> tiles) {
  bool sameKeys = tiles.size() == tiles_.size();
  for (std::size_t i = 0; sameKeys && i < tiles.size(); ++i) sameKeys = tiles[i].key == tiles_[i].key;
  if (!sameKeys) {
    beginResetModel();
    tiles_ = std::move(tiles);
    endResetModel();
    return;
  }
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (tiles[i] == tiles_[i]) continue;
    tiles_[i] = std::move(tiles[i]);
    const QModelIndex at = index(static_cast<int>(i));
    emit dataChanged(at, at);
  }
}

TileDelegate::TileDelegate(TileKind kind, QObject* parent) : QStyledItemDelegate(parent), kind_(kind) {}

void TileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* look = static_cast<const TileLook*>(index.data(TileModel::kLookRole).value<const void*>());
  if (!look) return;
  // The tile painters change the font, pen and render hint, and the view goes on to use the same
  // painter for other tiles.
  painter->save();
  const QRectF r = option.rect;
  switch (kind_) {
    case TileKind::group:
      GroupTile::paint(*painter, r, *look, option.font, selection_);
      break;
    case TileKind::category:
      CategoryTile::paint(*painter, r, *look, option.font, selection_);
      break;
    case TileKind::item:
      ItemTile::paint(*painter, r, *look, option.font, selection_);
      break;
  }
  painter->restore();
}

// Group tiles are as wide as their names; grid tiles all share the size that layoutCells last
// stored.
QSize TileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (kind_ == TileKind::group) {
    const auto* look = static_cast<const TileLook*>(index.data(TileModel::kLookRole).value<const void*>());
    return look ? GroupTile::size(*look, option.font) : QSize();
  }
  return tileSize;
}

TileGridView::TileGridView(TileKind kind, double aspect, QWidget* parent)
    : QListView(parent), kind_(kind), aspect_(aspect), model_(new TileModel(this)), delegate_(new TileDelegate(kind, this)) {
  setModel(model_);
  setItemDelegate(delegate_);
  setFrameShape(QFrame::NoFrame);
  // The view's own selection is off because the selected state comes with each TileLook.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setMouseTracking(false);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  viewport()->setAutoFillBackground(false);
  if (kind_ == TileKind::group) {
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setSpacing(3);  // 6 between tiles
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  } else {
    setViewMode(QListView::IconMode);
    // Static movement keeps QListView from moving tiles itself; a drag is only reported through
    // dropped.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setFlow(QListView::LeftToRight);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar permanently shown, the viewport's width, and so the cell size, does not jump
    // when the rows start to overflow.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
}

double TileGridView::tileHeight() const {
  if (aspect_ <= 0) return 0;
  return std::max(1.0, (viewport()->width() / kColumns - kSpacing) / aspect_);
}

// A viewport 803 wide gives cells of 200 and tiles of 194; the 3 pixels left over stay unused, so
// a fourth column still fits. With an aspect of 2 the tile is 97 high and the cell 103. The lower
// limits keep sizes positive in a tiny window. Group rows return first, as their aspect may be 0
// and would be divided by.
void TileGridView::layoutCells() {
  if (kind_ == TileKind::group) return;
  // Each cell holds a tile and the gap after it, so four cells fill the width.
  const int cell = std::max(kSpacing + 1, viewport()->width() / kColumns);
  const int w = cell - kSpacing;
  const int h = std::max(1, static_cast<int>(std::floor(w / aspect_)));
  delegate_->tileSize = QSize(w, h);
  setGridSize(QSize(cell, h + kSpacing));
}

void TileGridView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  layoutCells();
}

// A press off the tiles stores -1, which makes the following move and release do nothing.
void TileGridView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  pressed_ = at.isValid() ? at.row() : -1;
  pressPos_ = event->position().toPoint();
  dragging_ = false;
  event->accept();
}

void TileGridView::mouseMoveEvent(QMouseEvent* event) {
  // Once the distance is passed the gesture stays a drag, even if the pointer comes back to where
  // it started.
  if (pressed_ >= 0 && (event->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
    dragging_ = true;
    viewport()->setCursor(Qt::ClosedHandCursor);
  }
  event->accept();
}

void TileGridView::mouseReleaseEvent(QMouseEvent* event) {
  const int from = pressed_;
  // The press and drag state is cleared before a signal goes out, so a slot that rebuilds the
  // tiles finds no gesture under way.
  pressed_ = -1;
  viewport()->unsetCursor();
  if (from < 0) return;
  const QModelIndex at = indexAt(event->position().toPoint());
  if (dragging_) {
    dragging_ = false;
    // A drop on no tile reports the old index twice, the same as a drop on the tile itself.
    emit dropped(from, at.isValid() ? at.row() : from);
    return;
  }
  // A tap counts only when released on the tile it began on. The check against a fresh index also
  // keeps from within the current tiles if they changed during the press.
  if (at.isValid() && at.row() == from) emit tapped(model_->tiles()[static_cast<std::size_t>(from)].id);
}

}  // namespace kestrio
