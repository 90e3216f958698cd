/*
 * Lays chips out left to right and wraps to a new row when the next one does not fit; measuring
 * and placing run through the same arrange(), so the height reported for a width matches the rows
 * drawn. The chip helper restyles a button as it is toggled.
 */
#include "app/apps/admin/printers/chip_flow_layout.h"

#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include "app/widgets/ui_style.h"

namespace kestrio {

ChipFlowLayout::ChipFlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), h_(hSpacing), v_(vSpacing) {
  setContentsMargins(margin, margin, margin, margin);
}

ChipFlowLayout::~ChipFlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void ChipFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* ChipFlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

QSize ChipFlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void ChipFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int ChipFlowLayout::arrange(const QRect& rect, bool place) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  int x = area.x();
  int y = area.y();
  int rowHeight = 0;
  for (QLayoutItem* item : items_) {
    if (item->widget() && item->widget()->isHidden()) continue;
    const QSize hint = item->sizeHint();
    // right() is x + width - 1, hence the + 1. In a width of 100 with gaps of 6, chips of 40 start
    // at 0 and 46; the third would end at 132 and wraps. The rowHeight test keeps an item wider
    // than the area from wrapping on an empty row.
    if (x + hint.width() > area.right() + 1 && rowHeight > 0) {
      x = area.x();
      y += rowHeight + v_;
      rowHeight = 0;
    }
    if (place) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + h_;
    rowHeight = std::max(rowHeight, hint.height());
  }
  return y + rowHeight - rect.y() + m.bottom();
}

QPushButton* makeChoiceChip(const QString& label, QWidget* parent) {
  auto* chip = new QPushButton(label, parent);
  chip->setCheckable(true);
  chip->setCursor(Qt::PointingHandCursor);
  ui::setRole(chip, "tonal");
  QObject::connect(chip, &QPushButton::toggled, chip, [chip](bool on) {
    ui::setRole(chip, on ? "filled" : "tonal");
    // The new role shows once the style has been applied again.
    chip->style()->unpolish(chip);
    chip->style()->polish(chip);
  });
  return chip;
}

}  // namespace kestrio
