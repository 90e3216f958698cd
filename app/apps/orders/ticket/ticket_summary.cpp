/*
 * Shows the totals rows of one ticket in a widget exactly as tall as its rows. A refresh, run at
 * construction and on each change callback, looks up the order, picks the ticket's data, rebuilds
 * the rows and sets height and visibility. Painting then works from the stored rows alone, without
 * reading the order again.
 */
#include "app/apps/orders/ticket/ticket_summary.h"

#include <QPainter>
#include <algorithm>

#include "app/apps/orders/ticket/ticket_painters.h"
#include "app/state/orders/order_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {
constexpr int kPad = 10;
const QColor kGreen(0x4C, 0xAF, 0x50);
}  // namespace

TicketSummary::TicketSummary(const TicketViewEnv& env, std::string orderId, int idx, QWidget* parent)
    : QWidget(parent), env_(env), orderId_(std::move(orderId)), idx_(idx) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  env_.onChange(this, [this] { refresh(); });
  refresh();
}

// Used for both the widget's height and the painted row positions, so the two cannot drift apart.
int TicketSummary::rowHeight(const SummaryRow& row) const { return row.valueEmphasis ? 24 : 20; }

void TicketSummary::refresh() {
  const Json* order = env_.orders ? env_.orders->getById(orderId_) : nullptr;
  const Json* ticket = order ? &BaseOrderSession::ticketDataFor(*order, idx_) : nullptr;
  // A null ticket yields no rows, which below gives height 0 and hides the widget.
  rows_ = buildTicketSummary(ticket, env_.l10n());
  int h = 0;
  for (const auto& r : rows_) h += rowHeight(r);
  // Rows of 20, 20 and 24 give 64 + 20 - 4 = 80: painting starts at 8, which leaves 8 under the
  // last row.
  setFixedHeight(rows_.empty() ? 0 : h + 2 * kPad - 4);
  setVisible(!rows_.empty());
  update();
}

QSize TicketSummary::sizeHint() const { return {320, height()}; }

void TicketSummary::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ui::Palette& pal = ui::paletteOf(this);
  p.fillRect(rect(), pal.surface);
  int y = kPad - 2;
  for (const auto& row : rows_) {
    const int h = rowHeight(row);
    const QColor tone = row.tone == SummaryRow::Tone::discount       ? pal.error
                        : row.tone == SummaryRow::Tone::cashDiscount ? kGreen
                                                                     : pal.onSurface;
    const QFont valueFont =
        row.valueEmphasis ? withPointSize(font(), 11, QFont::DemiBold) : withPointSize(font(), 9.5, QFont::Normal);
    // A large amount widens its column rather than being cut.
    const int valueWidth =
        std::max(kValueColumn, QFontMetrics(valueFont).horizontalAdvance(QString::fromStdString(row.value)) + 2);
    const QRect valueRect(width() - kPad - valueWidth, y, valueWidth, h);
    // The label gets what the value leaves: at width 320 with an 80 wide value it is 214 wide, and
    // a wider amount shortens it further.
    const QRect labelRect(kPad, y, valueRect.left() - kPad - 6, h);
    p.setPen(tone);
    // Must be set before the label is elided, since the cut is measured with the painter's current
    // font.
    p.setFont(withPointSize(font(), 9.5, row.labelSemiBold ? QFont::DemiBold : QFont::Normal));
    p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(QString::fromStdString(row.label), Qt::ElideRight, labelRect.width()));
    p.setFont(valueFont);
    p.drawText(valueRect, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(row.value));
    y += h;
  }
}

}  // namespace kestrio
