/*
 * Stacks the header, lines and totals of one ticket and swaps the lines for a notice while the
 * order is not loaded. A rebuild runs at construction and from the change callback; it refills the
 * body and then queues a scroll to the selected line. Taps travel the other way: the body reports
 * them, the pane adds the order id and ticket index, and the owner's handler receives the event.
 * The body works with the pane's own key registry, which the scroll step consults before moving.
 */
#include "app/apps/orders/ticket/ticket_pane.h"

#include <QEasingCurve>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/orders/ticket/ticket_header.h"
#include "app/apps/orders/ticket/ticket_line_model.h"
#include "app/apps/orders/ticket/ticket_summary.h"
#include "app/state/orders/order_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ui::paletteOf(this).outlineVariant); }
};

}  // namespace

// The child widgets take the orderId_ member because the parameter has already been moved from.
// Members are built in declaration order, so orderId_ and keys_ must stay declared ahead of the
// widgets that use them.
TicketPane::TicketPane(const TicketViewEnv& env, std::string orderId, int idx, OrderEventHandler onEvent,
                       QWidget* parent)
    : QWidget(parent),
      env_(env),
      orderId_(std::move(orderId)),
      idx_(idx),
      onEvent_(std::move(onEvent)),
      header_(new TicketHeader(env, orderId_, idx, this)),
      body_(new TicketBody(env, orderId_, idx, &keys_, this)),
      summary_(new TicketSummary(env, orderId_, idx, this)),
      dividers_{new Divider(this), new Divider(this)},
      empty_(new QLabel(QStringLiteral("No order loaded."), this)),
      scroll_(new QPropertyAnimation(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(header_);
  layout->addWidget(dividers_[0]);
  layout->addWidget(body_, 1);
  layout->addWidget(dividers_[1]);
  layout->addWidget(summary_);
  layout->addWidget(empty_, 1);
  empty_->setAlignment(Qt::AlignCenter);

  scroll_->setTargetObject(body_->listView()->verticalScrollBar());
  scroll_->setPropertyName("value");
  scroll_->setDuration(kScrollMs);
  scroll_->setEasingCurve(QEasingCurve::OutCubic);

  // The first handler takes the tap by reference, so the added fields land in the caller's object;
  // the second has its own copy and moves it on.
  body_->setTapHandlers(
      [this](Json& tap) {
        tap["op"] = "tap_detail";
        tap["order_id"] = orderId_;
        tap["idx"] = idx_;
        if (onEvent_) onEvent_(tap);
      },
      [this](Json tap) {
        tap["op"] = "double_tap_detail";
        tap["order_id"] = orderId_;
        tap["idx"] = idx_;
        if (onEvent_) onEvent_(std::move(tap));
      });
  env_.onChange(this, [this] { rebuild(); });
  rebuild();
}

// Stops the animation while the scroll bar it drives still exists; the child widgets are deleted
// later, by the base class.
TicketPane::~TicketPane() { scroll_->stop(); }

void TicketPane::rebuild() {
  const Json* order = env_.orders ? env_.orders->getById(orderId_) : nullptr;
  const bool loaded = order != nullptr;
  empty_->setVisible(!loaded);
  for (QWidget* w : {static_cast<QWidget*>(body_), dividers_[0], dividers_[1]}) w->setVisible(loaded);
  if (!loaded) {
    // Clears the lines of an order that was loaded before, so none linger in the hidden body.
    body_->setLines(Json::array());
    return;
  }
  body_->showTicketLines();
  scheduleScrollToSelected();
}

void TicketPane::scheduleScrollToSelected() {
  // After the frame: the list lays its rows out and draws them first.
  QTimer::singleShot(0, this, [self = QPointer<TicketPane>(this)] {
    if (self) self->scrollToSelected();
  });
}

void TicketPane::scrollToSelected() {
  if (!isVisible() || !env_.orders) return;
  const auto selected = env_.orders->selectedDetailId(orderId_, idx_);
  if (!selected || !keys_.key(*selected)) return;
  const int row = body_->lineModel()->rowOfId(*selected);
  if (row < 0) return;
  QListView* list = body_->listView();
  const QRect rect = body_->lineRect(row);
  const int visible = list->viewport()->height();
  // Only a line that is laid out, in view or within one screen of it, can be brought in.
  const QRect laidOut = list->viewport()->rect().adjusted(0, -visible, 0, visible);
  if (!rect.isValid() || !rect.intersects(laidOut)) return;
  QScrollBar* bar = list->verticalScrollBar();
  // Puts the line a tenth of the height below the top: bar at 200, row top at 300 and height 600
  // give 200 + 300 - 60 = 440. The clamp lets lines near either end stop where the list does.
  const int target = std::clamp(bar->value() + rect.top() - static_cast<int>(visible * kScrollFraction),
                                bar->minimum(), bar->maximum());
  if (target == bar->value()) return;
  // A scroll still under way is stopped and the new one starts from where the bar now stands, so
  // the list does not jump.
  scroll_->stop();
  scroll_->setStartValue(bar->value());
  scroll_->setEndValue(target);
  scroll_->start();
}

}  // namespace kestrio
