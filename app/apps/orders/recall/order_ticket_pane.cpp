/*
 * Stacks an optional row of split buttons above one ticket view and builds both anew when the
 * chosen index or the number of splits changes. Both parts share that index: -1 is the "M" button,
 * and 0 and up is a position in the order's splits array. A button press goes through _selectIdx,
 * which stores the index, rebuilds and then tells the owner. A tap in the ticket comes back as a
 * JSON event and ends as a focus call on the order session. The order itself is never held here,
 * only its id, so each rebuild reads the session again.
 */
#include "app/apps/orders/recall/order_ticket_pane.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/orders/recall/recall_controls.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

constexpr const char* kTag = "OrderTicketPane";

// Gives 0 for a null session, an unknown order, or a splits field that is missing or not an array,
// so callers need no checks of their own.
int splitCount(const OrderSession* orders, const std::string& id) {
  const Json* order = orders ? orders->getById(id) : nullptr;
  if (!order || !order->is_object()) return 0;
  auto it = order->find("splits");
  return it != order->end() && it->is_array() ? static_cast<int>(it->size()) : 0;
}

}  // namespace

SplitSelector::SplitSelector(int count, int selected, std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("splitSelector"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#splitSelector { background: #f5f5f5; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 8, 6);
  row->setSpacing(4);
  // Starts at -1 so that "M" comes first: a count of 2 gives "M", "1" and "2", which report -1, 0
  // and 1.
  for (int idx = -1; idx < count; ++idx) {
    auto* b = new QPushButton(idx < 0 ? QStringLiteral("M") : QString::number(idx + 1), this);
    const bool on = idx == selected;
    b->setMinimumHeight(32);
    b->setStyleSheet(on ? QStringLiteral("QPushButton { background: #7b1fa2; color: white; border: 1px solid #7b1fa2;"
                                         " border-radius: 6px; font-size: 13pt; font-weight: 600; padding: 0; min-width: 0; }")
                        : QStringLiteral("QPushButton { background: white; color: #616161; border: 1px solid #e0e0e0;"
                                         " border-radius: 6px; font-size: 13pt; font-weight: 600; padding: 0; min-width: 0; }"));
    b->setProperty("selected", on);
    connect(b, &QPushButton::clicked, this, [onSelect, idx] {
      if (onSelect) onSelect(idx);
    });
    row->addWidget(b, 1);
    buttons_.push_back(b);
  }
}

OrderTicketPane::OrderTicketPane(const TicketViewEnv& env, std::string orderId, int initialIdx,
                                 std::function<void(int)> onIdxChanged, QWidget* parent)
    : QWidget(parent),
      env_(env),
      orderId_(std::move(orderId)),
      onIdxChanged_(std::move(onIdxChanged)),
      _selectedIdx(initialIdx),
      layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("orderTicketPane"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  // A missing order is logged but does not stop the build; its split count is 0, so the pane
  // starts without a selector.
  if (!env_.orders || !env_.orders->getById(orderId_)) {
    logw(kTag, QStringLiteral("OrderTicketPane: Order %1 not found in session").arg(QString::fromStdString(orderId_)));
    logd(kTag, QStringLiteral("  Session has %1 total orders").arg(env_.orders ? env_.orders->all().size() : 0));
  }
  rebuild();
  if (env_.orders)
    connect(env_.orders, &BaseOrderSession::ordersChanged, this, [this] {
      // Compares with the count of the last rebuild, so a change that keeps the number of splits
      // does not replace the widgets.
      if (splitCount(env_.orders, orderId_) != shownSplits_) rebuild();
    });
}

void OrderTicketPane::_selectIdx(int idx) {
  _selectedIdx = idx;
  rebuild();
  // Comes last, so the owner's callback finds the new index and widgets already in place.
  if (onIdxChanged_) onIdxChanged_(idx);
}

void OrderTicketPane::rebuild() {
  // This can run inside the clicked signal of a button in the very selector being discarded, so
  // the old widgets must outlive that signal.
  for (QWidget* w : {static_cast<QWidget*>(selector_), divider_, static_cast<QWidget*>(ticket_)}) {
    if (!w) continue;
    layout_->removeWidget(w);
    discardWidget(w);
  }
  selector_ = nullptr;
  divider_ = nullptr;
  shownSplits_ = splitCount(env_.orders, orderId_);
  if (shownSplits_ > 0) {
    selector_ = new SplitSelector(shownSplits_, _selectedIdx, [this](int i) { _selectIdx(i); }, this);
    layout_->addWidget(selector_);
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #e0e0e0;"));
    divider_ = line;
    layout_->addWidget(line);
  }
  ticket_ = new TicketPane(env_, orderId_, _selectedIdx, [this](Json event) { _handleTap(event); }, this);
  layout_->addWidget(ticket_, 1);
}

void OrderTicketPane::_handleTap(const Json& event) {
  if (!event.is_object() || event.value("op", Json()) != Json("tap_detail") || !env_.orders) return;
  // Ids may arrive as text or as numbers: "12" and 12 both give "12", while a missing or null
  // field gives nullopt.
  auto text = [&event](const char* key) -> std::optional<std::string> {
    auto it = event.find(key);
    if (it == event.end() || it->is_null()) return std::nullopt;
    return it->is_string() ? it->get<std::string>() : it->dump();
  };
  const auto detailId = text("detailId");
  if (!detailId) return;
  runDetached(env_.orders->focusItem(*detailId, orderId_, _selectedIdx, text("modId")));
}

}  // namespace kestrio
