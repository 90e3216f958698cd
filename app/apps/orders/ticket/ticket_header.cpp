/*
 * Shows one ticket's header texts and keeps them in step with the order store. The constructor
 * registers two change callbacks on the environment, and both end in refresh(), which finds the
 * order, picks the ticket for idx_ and rebuilds the texts. content_ and drawn_ link the two
 * halves: refresh() writes them, while paintEvent() draws from content_ alone and never goes back
 * to the store.
 */
#include "app/apps/orders/ticket/ticket_header.h"

#include <QPainter>

#include "app/apps/orders/ticket/ticket_painters.h"
#include "app/l10n/app_localizations.h"
#include "app/state/orders/order_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {
constexpr int kHeight = 56;
}

TicketHeader::TicketHeader(const TicketViewEnv& env, std::string orderId, int idx, QWidget* parent)
    : QWidget(parent), env_(env), orderId_(std::move(orderId)), idx_(idx) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  env_.onChange(
      this, [this] { refresh(); }, true, false, false, false);
  // A new look repaints even an unchanged header.
  env_.onChange(
      this,
      [this] {
        // Clearing drawn_ defeats the equality test in refresh(), so update() is reached even when
        // the texts are equal.
        drawn_ = false;
        refresh();
      },
      false, false, false, true);
  refresh();
}

void TicketHeader::refresh() {
  const Json* order = env_.orders ? env_.orders->getById(orderId_) : nullptr;
  // Both pointers serve this call only; content_ keeps its own strings, so a later paint does not
  // depend on the order still being there.
  const Json* ticket = order ? &BaseOrderSession::ticketDataFor(*order, idx_) : nullptr;
  auto content = buildTicketHeader(ticket, env_.l10n());
  // Most edits leave the header as it was: no repaint for them.
  if (drawn_ && content == content_) return;
  content_ = std::move(content);
  drawn_ = true;
  setFixedHeight(content_ ? kHeight : 0);
  setVisible(content_.has_value());
  update();
}

QSize TicketHeader::sizeHint() const { return {320, content_ ? kHeight : 0}; }

void TicketHeader::paintEvent(QPaintEvent*) {
  if (!content_) return;
  QPainter p(this);
  const ui::Palette& pal = ui::paletteOf(this);
  p.fillRect(rect(), pal.surface);
  const int pad = 10;
  // At a width of 320 each column gets (320 - 20) / 3 = 100 pixels, starting at 10, 110 and 210.
  const int column = (width() - 2 * pad) / 3;
  const QRect left(pad, 6, column, height() - 12);
  const QRect middle(pad + column, 6, column, height() - 12);
  const QRect right(pad + 2 * column, 6, column, height() - 12);
  // Measures with the painter's current font, so setFont() has to come before each call.
  const auto elided = [&](const std::string& text, int w) {
    return p.fontMetrics().elidedText(QString::fromStdString(text), Qt::ElideRight, w);
  };
  const QRect top(left.left(), left.top(), left.width(), left.height() * 3 / 5);
  const QRect bottom(left.left(), top.bottom(), left.width(), left.height() - top.height());

  p.setPen(pal.onSurface);
  p.setFont(withPointSize(font(), 14, QFont::Bold));
  p.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, elided(content_->title, column));
  p.setFont(withPointSize(font(), 9, QFont::Normal));
  p.setPen(pal.onSurfaceVariant);
  p.drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter, elided(content_->lineCount, column));

  p.setPen(pal.onSurface);
  p.setFont(withPointSize(font(), 11, QFont::Bold));
  p.drawText(middle, Qt::AlignCenter, elided(content_->middle, column));

  p.setFont(withPointSize(font(), 9, QFont::Normal));
  p.setPen(pal.onSurfaceVariant);
  p.drawText(top.translated(right.left() - left.left(), 0), Qt::AlignRight | Qt::AlignVCenter,
             elided(content_->time, column));
  p.drawText(bottom.translated(right.left() - left.left(), 0), Qt::AlignRight | Qt::AlignVCenter,
             elided(content_->server, column));
}

}  // namespace kestrio
