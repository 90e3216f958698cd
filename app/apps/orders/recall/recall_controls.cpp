/*
 * Builds the controls the recall screens share and lays out their grid of order tiles. The page
 * bar, filter buttons and quick filters take their state and callbacks in the constructor and draw
 * themselves once. A click only runs a callback, so a changed page or selection shows only after
 * the owner builds a new control. The two quick filter rows share one map of buttons, filled while
 * the rows are built and read afterwards by button() and keys().
 */
#include "app/apps/orders/recall/recall_controls.h"

#include <qcoro/qcorosignal.h>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/recall/recall_rules.h"
#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/domain/orders/order_kinds.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QString cssColor(QColor c) { return ui::css(c); }

// A quick filter's name: whole where the chip has room, else its short name ("Scan" for
// "Scan Order") when that fits, else cut with an ellipsis at the width the chip leaves it
// (the count pill keeps its own).
class RecallChipLabel : public QLabel {
 public:
  RecallChipLabel(QString text, QString shortText, QWidget* parent)
      : QLabel(parent), full_(std::move(text)), short_(std::move(shortText)) {
    // Starts with the full name; the first resize swaps in a shorter text if the room calls for
    // it.
    setMinimumWidth(0);
    setText(full_);
  }
  // A label's usual minimum is the width of its text, which would stop the chip from shrinking. A
  // minimum of 0 lets the layout squeeze the label, and resizeEvent then picks a text that fits.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
  // Asks for the width of the full name even while a shorter text is shown. Measured from the
  // shown text, a label once shortened would ask only for the shorter width.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(full_), QLabel::sizeHint().height()}; }
  const QString& fullText() const { return full_; }

 protected:
  // Each resize starts again from full_, so the full name returns once there is room. In a width
  // of 60 px, a full name of 80 px with a short one of 45 px shows the short one whole; a short
  // one of 70 px is cut to 60.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    QString shown = full_;
    if (fontMetrics().horizontalAdvance(full_) > width()) {
      const QString fallback = short_.isEmpty() ? full_ : short_;
      shown = fontMetrics().elidedText(fallback, Qt::ElideRight, width());
    }
    // Setting a text can cause another layout pass, so an unchanged one is left alone.
    if (shown != text()) setText(shown);
  }

 private:
  QString full_;
  QString short_;
};

}  // namespace

// Null is ignored. The delayed deletion matters when a widget is discarded from its own click
// handler, as it has to live until that handler returns.
void discardWidget(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->deleteLater();
}

// The list is emptied at once although the tiles exist until the event loop runs, so nobody
// reaches a dying tile through it.
void discardTiles(std::vector<RecallOrderTile*>& tiles) {
  for (RecallOrderTile* t : tiles) discardWidget(t);
  tiles.clear();
}

// cols must be at least 1, as it is a divisor. Tiles fill row by row, and the height is shared out
// for four rows, so a tile past 4 * cols lands below them.
void placeTileGrid(const std::vector<RecallOrderTile*>& tiles, QWidget* pageBar, int cols, QSize area) {
  const int w = area.width(), h = area.height();
  if (pageBar) pageBar->setGeometry(0, std::max(0, h - 56), w, 56);
  // With w = 1000 and 4 columns, 24 px for the outer edges and 36 px for three gaps leave 940, so
  // 235 px a tile. What the division drops stays free on the right.
  const int cellW = std::max(1, (w - 24 - (cols - 1) * 12) / cols);
  // A very short area still gets tiles of some height.
  const int cellH = std::max(40, (std::max(0, h - 56) - 24 - 36) / 4);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    // With 4 columns, index 5 gives column 1, row 1. For cells of 235 x 171 px that tile starts at
    // x = 12 + 247 = 259 and y = 12 + 183 = 195.
    const int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
    tiles[i]->setGeometry(12 + c * (cellW + 12), 12 + r * (cellH + 12), cellW, cellH);
  }
}

QPushButton* recallButton(const QString& text, QColor color, bool filled, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(40);
  // Both sheets give the disabled state its own greys; otherwise the colour set for the normal
  // state would stay on a disabled button, such as a page bar arrow at either end.
  const QString sheet =
      filled ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                              " font-weight: 600; padding: 6px 10px; }"
                              "QPushButton:disabled { background: #9e9e9e; color: #eeeeee; }")
                   .arg(cssColor(color))
             : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                              " border-radius: 8px; font-weight: 600; padding: 6px 10px; }"
                              "QPushButton:disabled { color: #9e9e9e; border-color: #bdbdbd; }")
                   .arg(cssColor(color));
  b->setStyleSheet(sheet);
  return b;
}

// ---- page bar ---------------------------------------------------------------------

_PageBar::_PageBar(int page, int pageCount, std::function<void(int)> onPage, QWidget* parent)
    : QWidget(parent), page_(page), count_(std::max(1, pageCount)) {
  setObjectName(QStringLiteral("recallPageBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(6);
  const QColor primary = ui::paletteOf(parent).primary;
  // Makes one arrow button. The click handler copies onPage and target, because both are gone once
  // the constructor returns.
  auto chevron = [&](const QString& text, bool enabled, int target) {
    auto* b = recallButton(text, primary, false, this);
    b->setFixedSize(40, 40);
    b->setEnabled(enabled);
    connect(b, &QPushButton::clicked, this, [onPage, target] {
      if (onPage) onPage(target);
    });
    return b;
  };
  // Pages count from 0, so on page 0 this arrow is disabled and its target of -1 is not sent by a
  // click.
  prev_ = chevron(QStringLiteral("‹"), page_ >= 1, page_ - 1);
  row->addWidget(prev_);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setWidgetResizable(true);
  scroll->setFixedHeight(44);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  // Made without a parent: setWidget below hands it to the scroll area, which then owns it.
  auto* strip = new QWidget;
  auto* pages = new QHBoxLayout(strip);
  pages->setContentsMargins(0, 0, 0, 0);
  pages->setSpacing(6);
  // This stretch and the one after the loop keep a short run of buttons centred.
  pages->addStretch();
  // The buttons show index + 1 but send index: the one marked 3 calls onPage(2).
  for (int index : _visiblePages()) {
    auto* b = new QPushButton(QString::number(index + 1), strip);
    b->setFixedSize(40, 40);
    const bool current = index == page_;
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px;"
                                    " background: %2; font-weight: %3; }")
                         .arg(cssColor(primary), current ? ui::css(ui::withAlpha(primary, 0.12)) : "transparent",
                              current ? "bold" : "500"));
    b->setProperty("current", current);
    connect(b, &QPushButton::clicked, this, [onPage, index] {
      if (onPage) onPage(index);
    });
    pages->addWidget(b);
    buttons_.push_back(b);
  }
  pages->addStretch();
  scroll->setWidget(strip);
  row->addWidget(scroll, 1);
  // count_ is at least 1, so a pageCount of 0 on page 0 gives a single page with both arrows
  // disabled, since 0 < 0 is false.
  next_ = chevron(QStringLiteral("›"), page_ < count_ - 1, page_ + 1);
  row->addWidget(next_);
}

std::vector<int> _PageBar::_visiblePages() const { return recall::visiblePages(page_, count_); }

// ---- filter button ----------------------------------------------------------------

_FilterButton::_FilterButton(const QString& label, QColor color, bool selected, std::function<void()> onTap,
                             QWidget* parent)
    : QPushButton(label, parent), selected_(selected) {
  setCursor(Qt::PointingHandCursor);
  const ui::Palette& pal = ui::paletteOf(parent);
  setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                                          " border-radius: 8px; font-weight: bold; padding: 12px 8px; }")
                               .arg(cssColor(color))
                         : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid #bdbdbd;"
                                          " border-radius: 8px; font-weight: bold; padding: 12px 8px; }")
                               .arg(cssColor(pal.surface), cssColor(pal.onSurface)));
  // The handler owns onTap from here on; with an empty one a click does nothing.
  connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

// ---- quick filters ----------------------------------------------------------------

RecallQuickFilters::RecallQuickFilters(QuickFilterInputs in, const l10n::AppLocalizations& l10n, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("recallQuickFilters"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(8);
  // Sources carry a short label for narrow chips. Kinds have none, so a kind's name that does not
  // fit is cut with an ellipsis.
  std::vector<Item> sources;
  for (const OrderKind& s : orderSources())
    sources.push_back(
        {s.key, sourceName(l10n, s.key, false), QColor::fromRgba(s.color), sourceName(l10n, s.key, true)});
  std::vector<Item> kinds;
  for (const char* key : {"dinein", "pickup", "togo", "delivery"}) {
    // A key that getOrderKind does not know still gets its entry, named by the key itself and in
    // opaque grey.
    const auto kind = getOrderKind(key);
    kinds.push_back({key, kind ? tileLabel(l10n, QString::fromStdString(kind->key)) : QString::fromLatin1(key),
                     QColor::fromRgba(kind ? kind->color : 0xFF757575)});
  }
  column->addWidget(_buildFilterRow(in.sourceCounts, sources, in.onToggleSource, in.selectedSource, 3));
  auto* line = new QFrame(this);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: #e0e0e0;"));
  column->addWidget(line);
  column->addWidget(_buildFilterRow(in.kindCounts, kinds, in.onToggleKind, in.selectedKind, 2));
}

// Builds one block of chips, cols to a row, and enters each in buttons_. The map serves both
// blocks, so source and kind keys must differ, or the later chip would replace the earlier one
// there.
QWidget* RecallQuickFilters::_buildFilterRow(const std::map<std::string, int>& counts, const std::vector<Item>& items,
                                             const std::function<void(const std::string&)>& onTap,
                                             const std::optional<std::string>& selected, int cols) {
  auto* block = new QWidget(this);
  auto* grid = new QGridLayout(block);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(6);
  int n = 0;
  for (const Item& item : items) {
    auto it = counts.find(item.key);
    const int count = it == counts.end() ? 0 : it->second;
    // An empty map means that no counts are known, so each item is shown, without a pill. With any
    // count present, items missing from the map or at 0 are left out: {"pos": 3} leaves just the
    // pos chip.
    if (!counts.empty() && count <= 0) continue;
    const bool isSelected = selected && *selected == item.key;
    auto* b = new QPushButton(block);
    b->setCursor(Qt::PointingHandCursor);
    // A QPushButton takes its size from its own text, empty here, and not from the layout inside
    // it, so the height for the labels is set by hand.
    b->setMinimumHeight(34);
    // The visible name is in a child label, so the button itself needs one for screen readers.
    b->setAccessibleName(item.label);
    b->setStyleSheet(
        isSelected
            ? QStringLiteral("QPushButton { background: %1; border: 2px solid %2; border-radius: 6px; }")
                  .arg(ui::css(ui::withAlpha(item.color, 0.12)), cssColor(item.color))
            : QStringLiteral("QPushButton { background: transparent; border: 1px solid #bdbdbd; border-radius: 6px; }"));
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(5);
    auto* dot = new QLabel(b);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(cssColor(item.color)));
    row->addWidget(dot);
    auto* label = new RecallChipLabel(item.label, item.shortLabel, b);
    label->setObjectName(QStringLiteral("chipLabel"));
    label->setStyleSheet(isSelected ? QStringLiteral("font-weight: bold; background: transparent;")
                                    : QStringLiteral("background: transparent;"));
    // Shows the whole name where the label had to be shortened.
    b->setToolTip(item.label);
    row->addWidget(label, 1);
    if (count > 0) {
      auto* pill = new QLabel(QString::number(count), b);
      pill->setObjectName(QStringLiteral("countPill"));
      pill->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 0 5px;"
                                         " font-weight: bold;")
                              .arg(cssColor(item.color)));
      row->addWidget(pill);
    }
    b->setProperty("selected", isSelected);
    b->setProperty("count", count);
    const std::string key = item.key;
    // Copies onTap and key, because the reference leads to the constructor's inputs, which no
    // longer exist when a click comes.
    connect(b, &QPushButton::clicked, this, [onTap, key] {
      if (onTap) onTap(key);
    });
    // n counts the chips made, not the items read, so skipped items leave no gap. In three columns
    // the fifth chip (n = 4) goes to row 1, column 1.
    grid->addWidget(b, n / cols, n % cols);
    buttons_[item.key] = b;
    ++n;
  }
  // Equal stretch keeps the columns the same width even when the last ones are empty.
  for (int c = 0; c < cols; ++c) grid->setColumnStretch(c, 1);
  return block;
}

// Gives nullptr for an unknown key and also for an item left out because it has no orders.
QPushButton* RecallQuickFilters::button(const std::string& key) const {
  auto it = buttons_.find(key);
  return it == buttons_.end() ? nullptr : it->second;
}

// The keys come in the map's sorted order, not in the order on screen.
std::vector<std::string> RecallQuickFilters::keys() const {
  std::vector<std::string> out;
  for (const auto& [key, b] : buttons_) out.push_back(key);
  return out;
}

}  // namespace kestrio
