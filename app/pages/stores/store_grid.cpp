/*
 * Shows the stores as a grid of equal cards whose column count follows the width. setRows rebuilds
 * the cards from JSON rows, and a tap on one travels through its onTap callback to the grid's
 * storeTapped signal. geometryFor is the single source of card sizes for both placing the cards
 * and reporting the height, so the two agree.
 */
#include "app/pages/stores/store_grid.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/pages/stores/store_rows.h"
#include "app/widgets/icon_glyphs.h"

namespace kestrio {
namespace {

// The name in at most two lines, the rest cut with an ellipsis.
QString twoLines(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  // Drops characters until the first line fits, then moves back to the last space so that no word
  // is split. A first word too long for the line has no such space and is cut where it stops
  // fitting.
  int cut = text.size();
  while (cut > 0 && metrics.horizontalAdvance(text.left(cut)) > width) --cut;
  const int space = text.left(cut).lastIndexOf(' ');
  if (space > 0) cut = space;
  return text.left(cut).trimmed() + '\n' + metrics.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, width);
}

class StoreCard : public QFrame {
 public:
  StoreCard(QString id, QString name, QString orgName, QWidget* parent)
      : QFrame(parent), id_(std::move(id)), name_(std::move(name)) {
    setObjectName(QStringLiteral("storeCard"));
    setProperty("storeId", id_);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("QFrame#storeCard { background: palette(base); border: 1px solid palette(mid);"
                       " border-radius: 12px; } QFrame#storeCard:hover { border-color: palette(highlight); }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->addStretch();
    auto* icon = new QLabel(iconGlyph(QStringLiteral("store")), this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("font-size: 40px; color: palette(highlight); border: none;"));
    column->addWidget(icon);
    nameLabel_ = new QLabel(this);
    nameLabel_->setObjectName(QStringLiteral("storeName"));
    nameLabel_->setAlignment(Qt::AlignCenter);
    nameLabel_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; border: none;"));
    column->addWidget(nameLabel_);
    if (!orgName.isEmpty()) {
      orgLabel_ = new QLabel(this);
      orgLabel_->setObjectName(QStringLiteral("orgName"));
      orgLabel_->setAlignment(Qt::AlignCenter);
      orgLabel_->setStyleSheet(QStringLiteral("font-size: 12px; color: palette(placeholder-text); border: none;"));
      orgLabel_->setToolTip(orgName);
      orgName_ = std::move(orgName);
      column->addWidget(orgLabel_);
    }
    column->addStretch();
  }

  // Called with the store's id; an unset callback leaves the card inert.
  std::function<void(const QString&)> onTap;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    // 24 is the layout's left and right margins of 12 each. The floor of 20 keeps a very narrow
    // card from asking for a zero or negative text width.
    const int width = qMax(20, this->width() - 24);
    // Cut from the full name each time, not from the label's text, so a card that widens gets its
    // lost words back.
    nameLabel_->setText(twoLines(name_, nameLabel_->fontMetrics(), width));
    if (orgLabel_) orgLabel_->setText(orgLabel_->fontMetrics().elidedText(orgName_, Qt::ElideRight, width));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the card does not count, so a press can be dragged off to cancel it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap(id_);
  }

 private:
  QString id_;
  QString name_;
  QString orgName_;
  QLabel* nameLabel_;
  QLabel* orgLabel_ = nullptr;
};

}  // namespace

StoreGrid::StoreGrid(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void StoreGrid::setRows(const Json& rows) {
  qDeleteAll(cards_);
  cards_.clear();
  for (const Json& row : rows) {
    auto* card =
        new StoreCard(stores::textOf(row, "id"), stores::textOf(row, "name"), stores::textOf(row, "org_name"), this);
    card->onTap = [this](const QString& id) { emit storeTapped(id); };
    // A child added to a parent already on screen stays hidden until shown.
    card->show();
    cards_ << card;
  }
  // New rows need not change the grid's size, so no resize event can be counted on to place them.
  place();
  updateGeometry();
}

StoreGrid::Geometry StoreGrid::geometryFor(int width) {
  // Rounds width / (kMaxColumnWidth + kGap) up, with at least one column. With a gap of 10 and a
  // maximum of 200, say, a width of 430 gives 639 / 210 = 3 columns, each (430 - 20) / 3 = 136
  // wide and 113 high.
  const int columns = qMax(1, (width + kGap + kMaxColumnWidth - 1) / (kMaxColumnWidth + kGap));
  const int cardWidth = qMax(1, (width - (columns - 1) * kGap) / columns);
  return {columns, cardWidth, static_cast<int>(cardWidth / 1.2)};
}

int StoreGrid::heightForWidth(int width) const {
  const Geometry g = geometryFor(width);
  // Rounds up so a part-filled row counts: 5 cards in 3 columns make 2 rows, with one gap between
  // them. No cards gives height 0, not a negative gap.
  const int rows = (cards_.size() + g.columns - 1) / g.columns;
  return rows == 0 ? 0 : rows * g.cardHeight + (rows - 1) * kGap;
}

void StoreGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void StoreGrid::place() {
  const Geometry g = geometryFor(width());
  for (int i = 0; i < cards_.size(); ++i) {
    const int column = i % g.columns;
    const int row = i / g.columns;
    cards_[i]->setGeometry(column * (g.cardWidth + kGap), row * (g.cardHeight + kGap), g.cardWidth, g.cardHeight);
  }
  // Keeps a surrounding layout from squeezing the grid below its last row; it is set anew as the
  // width or the cards change.
  setMinimumHeight(heightForWidth(width()));
}

}  // namespace kestrio
