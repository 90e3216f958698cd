/*
 * Draws the small parts the order screens are put together from: a count badge, a label that cuts
 * long text with an ellipsis, a cart button carrying the badge, and a scrolling grid that makes
 * its entries on demand. The grid holds one slot per entry, null until the entry is built. New
 * entries, a changed least width and a resize go through layoutEntries, which sizes the canvas,
 * moves what is built and ends in buildVisible; scrolling goes to buildVisible directly. Both work
 * out cells from the same viewport width, column count and gap, so their formulas must stay alike.
 */
#include "app/apps/kiosk/screens/self_service_screen_parts.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QScrollBar>
#include <algorithm>

#include "app/apps/kiosk/order/self_service_rules.h"
#include "app/apps/kiosk/widgets/self_service_text.h"
#include "app/widgets/glyph_icon.h"

namespace kestrio {

// Returns null when the count has no badge text, so callers must check. The new label belongs to
// `parent`.
QLabel* selfServiceBadge(int count, QWidget* parent) {
  const std::string text = self_service::countBadgeText(count);
  if (text.empty()) return nullptr;
  auto* badge = new QLabel(QString::fromStdString(text), parent);
  badge->setObjectName(QStringLiteral("selfServiceBadge"));
  badge->setAlignment(Qt::AlignCenter);
  const ui::Palette& pal = ui::paletteOf(parent);
  selfServiceTextStyle(badge, 12, 700, pal.onError,
                       QStringLiteral(" background: %1; border-radius: 10px; padding: 1px 6px;").arg(ui::css(pal.error)));
  badge->adjustSize();
  // At least as wide as high, so a single digit sits in a round badge and longer text widens it.
  badge->setFixedSize(std::max(20, badge->width()), 20);
  // Taps on the badge fall through to the widget under it.
  badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  return badge;
}

SelfServiceElidedLabel::SelfServiceElidedLabel(QWidget* parent) : QLabel(parent) {
  // Ignored width, with the zero minimum below, lets a layout squeeze the label under its text's
  // length; otherwise the text would hold the row open and never be cut.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize SelfServiceElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

// Cuts only what is painted: text() still returns the full string.
void SelfServiceElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown,
                        foregroundRole());
}

SelfServiceCartButton::SelfServiceCartButton(int symbolPx, QWidget* parent, bool onBar)
    : QToolButton(parent), symbolPx_(symbolPx), onBar_(onBar) {
  setObjectName(QStringLiteral("selfServiceCartButton"));
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(symbolPx + 8, symbolPx + 8));
  setFixedSize(symbolPx + 24, symbolPx + 20);
  setState(0, false);
}

void SelfServiceCartButton::setState(int count, bool open) {
  const ui::Palette& pal = ui::paletteOf(this);
  // Open: the cart in the accent colour, as a filled symbol would stand out. On a bar it
  // sits on its own surface tile: a bar in the accent colour would swallow the open
  // symbol and leave its badge floating.
  setIcon(QIcon(tintedGlyph(QStringLiteral("🛒"), symbolPx_, open ? pal.primary : pal.onSurface, devicePixelRatioF())));
  if (onBar_)
    setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }")
                      .arg(ui::css(open ? pal.surfaceContainerHighest : pal.surfaceContainerHigh)));
  setChecked(open);
  // A badge's size is fixed when it is made, so each change replaces it; with no badge text it
  // stays null and placeBadge does nothing.
  delete badge_;
  badge_ = selfServiceBadge(count, this);
  placeBadge();
}

void SelfServiceCartButton::resizeEvent(QResizeEvent* event) {
  QToolButton::resizeEvent(event);
  placeBadge();
}

void SelfServiceCartButton::placeBadge() {
  if (!badge_) return;
  badge_->move(std::max(0, width() - badge_->width()), 0);
  badge_->raise();
  // A child added to a parent already on screen stays hidden until shown.
  badge_->show();
}

SelfServiceLazyGrid::SelfServiceLazyGrid(QWidget* parent) : QScrollArea(parent), canvas_(new QWidget) {
  setObjectName(QStringLiteral("selfServiceLazyGrid"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  canvas_->setObjectName(QStringLiteral("selfServiceGridCanvas"));
  setWidget(canvas_);
  viewport()->setAutoFillBackground(false);
  // Must follow setWidget, which turns the canvas's background fill on.
  canvas_->setAutoFillBackground(false);
}

// Deletes the old entries, even for an unchanged count. Columns and gap are stored before formNow,
// which derives the entry width from them.
void SelfServiceLazyGrid::setEntries(int count, int columns, int rowHeight, int gap, Factory factory) {
  for (QWidget* w : built_) delete w;
  built_.assign(static_cast<std::size_t>(std::max(0, count)), nullptr);
  count_ = std::max(0, count);
  columns_ = std::max(1, columns);
  rowHeight_ = rowHeight;
  gap_ = gap;
  factory_ = std::move(factory);
  builtForm_ = formNow();
  layoutEntries();
}

int SelfServiceLazyGrid::builtCount() const {
  return static_cast<int>(std::count_if(built_.begin(), built_.end(), [](QWidget* w) { return w != nullptr; }));
}

void SelfServiceLazyGrid::setLeastEntryWidth(int width) {
  if (width == leastEntryWidth_) return;
  leastEntryWidth_ = std::max(0, width);
  for (QWidget*& w : built_) {
    delete w;
    w = nullptr;
  }
  layoutEntries();
}

int SelfServiceLazyGrid::columns() const {
  if (leastEntryWidth_ <= 0) return columns_;
  // n columns need n widths and n - 1 gaps, hence the extra gap on top: 800 wide, least 250, gap
  // 16 gives 816 / 266 = 3 columns.
  const int fit = (viewport()->width() + gap_) / (leastEntryWidth_ + gap_);
  return std::clamp(fit, 1, columns_);
}

int SelfServiceLazyGrid::entryWidth() const {
  const int cols = columns();
  return std::max(0, (viewport()->width() - (cols - 1) * gap_) / cols);
}

void SelfServiceLazyGrid::setEntryForm(std::function<int(int entryWidth)> form) {
  // Only stored here; built entries are checked against it at the next layout.
  form_ = std::move(form);
}

int SelfServiceLazyGrid::formNow() const { return form_ ? form_(entryWidth()) : 0; }

void SelfServiceLazyGrid::setFootClearance(int height) {
  height = std::max(0, height);
  if (height == footClearance_) return;
  footClearance_ = height;
  // The margin shortens the viewport, so the last row can scroll clear of a strip this high at the
  // foot.
  setViewportMargins(0, 0, 0, height);
}

void SelfServiceLazyGrid::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  layoutEntries();
}

void SelfServiceLazyGrid::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  buildVisible();
}

void SelfServiceLazyGrid::layoutEntries() {
  // Entries built for another width's look are made again at this one.
  if (const int form = formNow(); form != builtForm_) {
    builtForm_ = form;
    for (QWidget*& w : built_) {
      delete w;
      w = nullptr;
    }
  }
  const int cols = columns();
  // Rounds up: 7 entries in 3 columns take 3 rows.
  const int rows = (count_ + cols - 1) / cols;
  const int width = viewport()->width();
  canvas_->resize(width, rows > 0 ? rows * rowHeight_ + (rows - 1) * gap_ : 0);
  const int cell = (width - (cols - 1) * gap_) / cols;
  for (int i = 0; i < count_; ++i)
    if (QWidget* w = built_[static_cast<std::size_t>(i)])
      w->setGeometry((i % cols) * (cell + gap_), (i / cols) * (rowHeight_ + gap_), cell, rowHeight_);
  buildVisible();
}

// Fills empty slots near the view; entries scrolled away stay built. The factory must return a
// widget, which the grid later deletes.
void SelfServiceLazyGrid::buildVisible() {
  if (!factory_ || count_ == 0 || rowHeight_ <= 0) return;
  const int top = verticalScrollBar()->value();
  const int pitch = rowHeight_ + gap_;
  // One row beyond each edge, so a short scroll shows built entries.
  const int firstRow = std::max(0, top / pitch - 1);
  // With a pitch of 216, scrolled to 1000 in a viewport 600 high, rows 3 to 8 are built.
  const int lastRow = (top + std::max(viewport()->height(), 1)) / pitch + 1;
  const int cols = columns();
  const int cell = (viewport()->width() - (cols - 1) * gap_) / cols;
  for (int row = firstRow; row <= lastRow; ++row)
    for (int col = 0; col < cols; ++col) {
      const int i = row * cols + col;
      // Indexes rise along the rows, so the first one past the end finishes the whole pass, not
      // just this row.
      if (i >= count_) return;
      auto& slot = built_[static_cast<std::size_t>(i)];
      if (slot) continue;
      slot = factory_(i, canvas_);
      slot->setGeometry(col * (cell + gap_), row * pitch, cell, rowHeight_);
      slot->show();
    }
}

}  // namespace kestrio
