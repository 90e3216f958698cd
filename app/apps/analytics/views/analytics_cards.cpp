/*
 * Provides the building blocks of the analytics tabs: a table that shows all its rows, titled
 * cards, two arrangements that adapt to the width, and the scrolling page around them. Only the
 * page scrolls, so the parts inside work out the height they need and claim it. Tables take their
 * column widths from the model's ShareRole, while the pair and the card flow rearrange themselves
 * in their resize events.
 */
#include "app/apps/analytics/views/analytics_cards.h"

#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/analytics/models/analytics_list_models.h"
#include "app/widgets/ui_style.h"

namespace kestrio::analytics {
namespace {

// Used both for the rows and for the table's fixed height, which have to agree or the last rows
// would be cut off.
constexpr int kAnalyticsRowHeight = 32;
constexpr int kAnalyticsCardGap = 10;

}  // namespace

// Takes ownership of the model by becoming its parent. The model must already hold its rows,
// because the height is worked out once, at the end of this constructor.
AnalyticsTable::AnalyticsTable(QAbstractItemModel* model, const ui::Palette& p, QWidget* parent)
    : QTableView(parent) {
  setObjectName(QStringLiteral("analyticsTable"));
  model->setParent(this);
  setModel(model);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setShowGrid(false);
  setFrameShape(QFrame::NoFrame);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("QTableView { background: transparent; color: %1; }"
                               " QTableView::item { padding: 0 8px; border-bottom: 1px solid %2; }")
                    .arg(ui::css(p.onSurface), ui::css(p.outlineVariant)));
  horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView { background: transparent; }"
                                                   " QHeaderView::section { background: transparent; color: %1;"
                                                   " border: none; border-bottom: 1px solid %2; padding: 4px 8px;"
                                                   " font-weight: bold; }")
                                        .arg(ui::css(p.onSurfaceVariant), ui::css(p.outlineVariant)));
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kAnalyticsRowHeight);
  horizontalHeader()->setHighlightSections(false);
  // The header, 32 pixels a row and 2 to spare; five rows take 162 below the header. With both
  // scroll bars off, a row beyond this height could not be reached.
  setFixedHeight(horizontalHeader()->sizeHint().height() + model->rowCount() * kAnalyticsRowHeight + 2);
}

void AnalyticsTable::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  const int columns = model()->columnCount();
  double total = 0;
  for (int c = 0; c < columns; ++c)
    total += model()->headerData(c, Qt::Horizontal, AnalyticsListModel::ShareRole).toDouble();
  // A model that gives no shares adds up to 0 and keeps the default widths; this also avoids
  // dividing by zero.
  if (total <= 0) return;
  const int width = viewport()->width();
  int used = 0;
  for (int c = 0; c < columns; ++c) {
    const double share = model()->headerData(c, Qt::Horizontal, AnalyticsListModel::ShareRole).toDouble();
    // Widths are cut to whole pixels and the last column takes what is left, so no gap remains.
    // The breakdown's shares of 2.5, 1, 1, 1.5 and 1 over 500 pixels give 178, 71, 71, 107 and 73.
    const int w = c == columns - 1 ? width - used : static_cast<int>(width * share / total);
    setColumnWidth(c, w);
    used += w;
  }
}

// Hands out the card's layout through column, so the caller can add its content below the heading.
// Pass null if nothing is to be added.
QWidget* analyticsCard(const QString& title, QVBoxLayout** column, QWidget* parent) {
  auto* card = new QFrame(parent);
  ui::setRole(card, "card");
  card->setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(8);
  auto* heading = new QLabel(title, card);
  heading->setObjectName(QStringLiteral("analyticsCardTitle"));
  // Shows a title with markup characters as written.
  heading->setTextFormat(Qt::PlainText);
  QFont f = heading->font();
  f.setBold(true);
  f = ui::scaledFont(f, 1.15);
  heading->setFont(f);
  layout->addWidget(heading);
  if (column) *column = layout;
  return card;
}

QLabel* analyticsNoData(QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("No data"), parent);
  label->setObjectName(QStringLiteral("analyticsNoData"));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setMinimumHeight(64);
  ui::setRole(label, "caption");
  return label;
}

// Starts stacked; the first resize picks the real direction. Equal stretch splits the width evenly
// when side by side, and the top alignment lets the shorter one keep its own height.
AnalyticsPair::AnalyticsPair(QWidget* first, QWidget* second, QWidget* parent) : QWidget(parent) {
  layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(kAnalyticsMargin);
  layout_->addWidget(first, 1, Qt::AlignTop);
  layout_->addWidget(second, 1, Qt::AlignTop);
}

bool AnalyticsPair::sideBySide() const { return layout_->direction() == QBoxLayout::LeftToRight; }

void AnalyticsPair::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const auto direction = event->size().width() >= kAnalyticsSideBySide ? QBoxLayout::LeftToRight
                                                                        : QBoxLayout::TopToBottom;
  // Set on a real change alone, so ordinary resizing does not trigger an extra layout pass.
  if (layout_->direction() != direction) layout_->setDirection(direction);
}

AnalyticsCardFlow::AnalyticsCardFlow(std::vector<QWidget*> cards, QWidget* parent)
    : QWidget(parent), cards_(std::move(cards)) {
  for (QWidget* card : cards_) card->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a parent layout would not ask heightForWidth(), and the height would not
  // follow the number of rows.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Repeats the width rule of place() for the current width, so the two must be changed together.
int AnalyticsCardFlow::cardWidth() const { return width() >= kAnalyticsSideBySide ? 180 : 140; }

// Walks the cards left to right and returns the height used; with move false it just measures.
// Sharing one walk keeps the reported height equal to the real one. With cards of 180 in a width
// of 950, the fifth starts at 760 and ends at 940, and the sixth wraps. No cards give 0.
int AnalyticsCardFlow::place(int width, bool move) const {
  const int cardW = width >= kAnalyticsSideBySide ? 180 : 140;
  int x = 0;
  int y = 0;
  int rowHeight = 0;
  for (QWidget* card : cards_) {
    const int h = std::max(card->sizeHint().height(), card->minimumHeight());
    // The x > 0 test keeps a card wider than the whole flow on its row instead of leaving an empty
    // row above it.
    if (x > 0 && x + cardW > width) {
      x = 0;
      y += rowHeight + kAnalyticsCardGap;
      rowHeight = 0;
    }
    if (move) card->setGeometry(x, y, cardW, h);
    x += cardW + kAnalyticsCardGap;
    rowHeight = std::max(rowHeight, h);
  }
  return y + rowHeight;
}

int AnalyticsCardFlow::heightForWidth(int width) const { return place(width, false); }

// Asks for five cards of 180 with a gap of 10 after each.
QSize AnalyticsCardFlow::sizeHint() const { return {5 * 190, place(5 * 190, false)}; }

void AnalyticsCardFlow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int h = place(event->size().width(), true);
  // Holds the space for the wrapped rows, so the parent cannot squeeze them. Comparing first
  // avoids another layout pass when the height is unchanged.
  if (minimumHeight() != h) setMinimumHeight(h);
}

QScrollArea* analyticsPage(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QStringLiteral("analyticsPage"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* host = new QWidget;
  host->setObjectName(QStringLiteral("analyticsPageHost"));
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(kAnalyticsMargin, kAnalyticsMargin, kAnalyticsMargin, kAnalyticsMargin);
  column->setSpacing(kAnalyticsMargin);
  column->addWidget(content);
  // Takes up spare height, so short content stays at the top.
  column->addStretch(1);
  scroll->setWidget(host);
  return scroll;
}

}  // namespace kestrio::analytics
