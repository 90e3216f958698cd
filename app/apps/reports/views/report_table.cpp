/*
 * Shows a report model as a read-only table that is as tall as its rows, and wraps it in a card
 * under an optional title. The constructor takes the height from the row count it finds, so the
 * model has to be filled before it is handed over. After that a resize runs shareWidth, which
 * splits the viewport's width by the shares the model gives under ShareRole.
 */
#include "app/apps/reports/views/report_table.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "app/apps/reports/models/report_table_model.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {

ReportTable::ReportTable(ReportTableModel* model, const ui::Palette& palette, QWidget* parent) : QTableView(parent) {
  setObjectName(QStringLiteral("reportTable"));
  // setModel does not take ownership, so the table becomes the model's parent and deletes it along
  // with itself.
  model->setParent(this);
  setModel(model);
  setAlternatingRowColors(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setShowGrid(false);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("QTableView { background: transparent; color: %1; alternate-background-color: %2; }"
                               " QTableView::item { padding: 0 10px; }"
                               " QHeaderView::section { background: %3; color: %4; border: none; padding: 6px 10px;"
                               " font-weight: bold; }")
                    .arg(ui::css(palette.onSurface), ui::css(ui::withAlpha(palette.onSurface, 0.05)),
                         ui::css(palette.surfaceContainerHigh), ui::css(palette.onSurfaceVariant)));
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(34);
  QFont headerFont = horizontalHeader()->font();
  headerFont.setBold(true);
  horizontalHeader()->setFont(headerFont);
  horizontalHeader()->setHighlightSections(false);
  // The card grows with its rows; the page scrolls.
  const int rows = model->rowCount();
  // Both scroll bars are off, so a height that is too small would cut rows off. The 34 must stay
  // equal to the default section size above: five rows give 5 * 34 + 2 = 172 plus the header.
  setFixedHeight(horizontalHeader()->sizeHint().height() + rows * 34 + 2);
}

void ReportTable::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  shareWidth();
}

void ReportTable::shareWidth() {
  const int columns = model()->columnCount();
  double total = 0;
  for (int c = 0; c < columns; ++c) total += model()->headerData(c, Qt::Horizontal, ReportTableModel::ShareRole).toDouble();
  // Without shares there is nothing to divide by, and the columns keep the widths they have.
  if (total <= 0) return;
  const int width = viewport()->width();
  int used = 0;
  for (int c = 0; c < columns; ++c) {
    const double share = model()->headerData(c, Qt::Horizontal, ReportTableModel::ShareRole).toDouble();
    // The cast rounds down, so the last column takes what is left: equal shares of 100 pixels give
    // 33, 33 and 34.
    const int w = c == columns - 1 ? width - used : static_cast<int>(width * share / total);
    setColumnWidth(c, w);
    used += w;
  }
}

QWidget* reportTableCard(const QString& title, ReportTableModel* model, const ui::Palette& palette, QWidget* parent) {
  auto* card = new QWidget(parent);
  ui::setRole(card, "card");
  card->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 12, 12, 12);
  if (!title.isEmpty()) {
    auto* heading = new QLabel(title, card);
    QFont f = heading->font();
    f.setBold(true);
    f = ui::scaledFont(f, 1.15);
    heading->setFont(f);
    column->addWidget(heading);
  }
  column->addWidget(new ReportTable(model, palette, card));
  return card;
}

}  // namespace kestrio::reports
