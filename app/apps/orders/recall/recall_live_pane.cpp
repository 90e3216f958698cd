/*
 * Shows the live orders as a paged grid of tiles, beside a side panel with quick filters, the
 * shown order's ticket and its actions; in the compact layout the panel is hidden and a tap opens
 * a bottom sheet instead. Data flows from the order session through the model into widgets, which
 * are discarded and built anew rather than edited. The built… fields record what the widgets were
 * made from, so a session change rebuilds just the parts that differ. Paging, selection and new
 * inputs go through redraw, which refreshes everything.
 */
#include "app/apps/orders/recall/recall_live_pane.h"
#include "app/widgets/bottom_sheet.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/orders/recall/order_details_dialog.h"
#include "app/apps/orders/recall/order_ticket_pane.h"
#include "app/apps/orders/recall/recall_controls.h"
#include "app/apps/orders/recall/ticket_action_buttons.h"
#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/domain/orders/order_kinds.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

QFrame* hline(QWidget* parent) {
  auto* l = new QFrame(parent);
  l->setFixedHeight(1);
  l->setStyleSheet(QStringLiteral("background: #e0e0e0;"));
  return l;
}

std::string lowerText(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

}  // namespace

RecallLivePane::RecallLivePane(const RecallEnv& env, RecallLiveInputs inputs, QWidget* parent)
    : QWidget(parent), env_(env), inputs_(std::move(inputs)), gridArea_(new QWidget(this)), side_(new QWidget(this)) {
  setObjectName(QStringLiteral("recallLivePane"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  gridArea_->setObjectName(QStringLiteral("recallLiveGrid"));
  gridArea_->installEventFilter(this);
  row->addWidget(gridArea_, 1);
  auto* lineBox = new QWidget(this);
  auto* lineCol = new QVBoxLayout(lineBox);
  lineCol->setContentsMargins(0, 8, 0, 8);
  auto* vline = new QFrame(lineBox);
  vline->setFixedWidth(1);
  vline->setStyleSheet(QStringLiteral("background: #e0e0e0;"));
  lineCol->addWidget(vline);
  line_ = lineBox;
  row->addWidget(lineBox);
  side_->setObjectName(QStringLiteral("recallSidePanel"));
  side_->setFixedWidth(kSidePanelWidth);
  sideLayout_ = new QVBoxLayout(side_);
  sideLayout_->setContentsMargins(0, 0, 0, 0);
  sideLayout_->setSpacing(0);
  row->addWidget(side_);
  // The session's signal drives later updates; the redraw below gives the first content and needs
  // the line, the side panel and its layout to exist already.
  if (env_.page.orders)
    connect(env_.page.orders, &BaseOrderSession::ordersChanged, this, &RecallLivePane::ordersChanged);
  redraw();
}

void RecallLivePane::setInputs(RecallLiveInputs inputs) {
  // A different list or direction makes the old page meaningless, so paging starts over. Changed
  // kind or source filters keep the page, which redraw then clamps to the new page count.
  if (inputs.showAllToday != inputs_.showAllToday || inputs.ascending != inputs_.ascending) page_ = 0;
  inputs_ = std::move(inputs);
  redraw();
}

int RecallLivePane::pageCount() const { return recall::pageCount(model_.rowCount(), pageSize()); }

std::vector<const Json*> RecallLivePane::listedOrders() const {
  OrderSession* session = env_.page.orders;
  if (!session) return {};
  return inputs_.showAllToday ? session->todayAllOrders() : session->todayLiveOrders();
}

recall::LiveInputs RecallLivePane::liveInputs() const {
  recall::LiveInputs in;
  in.recallByServer = env_.recallByServer();
  in.server = env_.currentServer();
  in.kind = inputs_.kindFilter;
  in.source = inputs_.sourceFilter;
  in.ascending = inputs_.ascending;
  in.selected = selected_;
  return in;
}

// The tiles of the current page, cut short on the last one: with a page size of 10, page 2 and 23
// rows, these are rows 20 to 22. ordersChanged compares them with builtPage_ to see whether the
// grid must be rebuilt.
std::vector<RecallTileData> RecallLivePane::pageTiles() const {
  std::vector<RecallTileData> out;
  const int size = pageSize();
  for (int r = page_ * size; r < std::min(model_.rowCount(), page_ * size + size); ++r) out.push_back(model_.tileAt(r));
  return out;
}

void RecallLivePane::ordersChanged() {
  const OrderSession* session = env_.page.orders;
  // Without a list of changed ids the extent of the change is unknown, so everything is redrawn;
  // an empty list means there is nothing to do.
  if (!session || !session->changedOrders()) return redraw();
  const std::vector<std::string>& changed = *session->changedOrders();
  if (changed.empty()) return;
  model_.updateChanged(listedOrders(), liveInputs(), changed);
  // The row count may have shrunk in the update, so the page is clamped before pageTiles reads it.
  page_ = recall::clampPage(page_, pageCount());
  if (compact() != builtCompact_) return redraw();
  const std::string shown = model_.shownSelection();
  // The page count is compared as well because orders added or removed on other pages alter the
  // page bar while this page's tiles stay equal.
  const bool gridMoved = shown != builtShown_ || pageCount() != builtPageCount_ || pageTiles() != builtPage_;
  // The panel shows the whole ticket, so a change to the shown order rebuilds it even when its
  // tile and the counts are the same.
  const bool sideMoved = shown != builtShown_ || model_.sourceCounts() != builtSourceCounts_ ||
                         model_.kindCounts() != builtKindCounts_ ||
                         std::binary_search(changed.begin(), changed.end(), shown);
  // Both flags must be worked out before this call: buildGrid overwrites builtShown_, and a later
  // comparison would miss a moved selection.
  if (gridMoved) buildGrid();
  if (sideMoved && !builtCompact_) buildSidePanel();
}

// The order matters: the model is filled first, as the page count comes from its rows, and
// builtCompact_ is set before the builders, which read it to choose the layout.
void RecallLivePane::redraw() {
  model_.update(listedOrders(), liveInputs());
  page_ = recall::clampPage(page_, pageCount());
  builtCompact_ = compact();
  line_->setVisible(!builtCompact_);
  side_->setVisible(!builtCompact_);
  buildGrid();
  if (!builtCompact_) buildSidePanel();
}

bool RecallLivePane::eventFilter(QObject* watched, QEvent* event) {
  // The tiles follow the area's own size, which the layout sets after the pane's.
  if (watched == gridArea_ && event->type() == QEvent::Resize) placeTiles();
  return QWidget::eventFilter(watched, event);
}

void RecallLivePane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Crossing between compact and wide changes which widgets exist, so it takes a full redraw; any
  // other resize only moves the tiles.
  if (compact() != builtCompact_)
    redraw();
  else
    placeTiles();
}

// Rebuilds the current page from the model. The snapshots are taken first, and the old page bar
// and empty label are set to null once discarded, because placeTiles uses both pointers.
void RecallLivePane::buildGrid() {
  builtPage_ = pageTiles();
  builtPageCount_ = pageCount();
  builtShown_ = model_.shownSelection();
  discardTiles(tiles_);
  if (pageBar_) discardWidget(pageBar_);
  pageBar_ = nullptr;
  if (empty_) discardWidget(empty_);
  empty_ = nullptr;

  const int rows = model_.rowCount();
  // With no rows there is a message and no page bar; its wording depends on whether all of today's
  // orders or just the live ones are listed.
  if (rows == 0) {
    empty_ = new QLabel(env_.page.tickets().l10n().text(inputs_.showAllToday ? QStringLiteral("recall_no_orders_today")
                                                                             : QStringLiteral("recall_no_live_orders")),
                        gridArea_);
    empty_->setObjectName(QStringLiteral("recallEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(QStringLiteral("color: #757575; font-size: 14pt;"));
    empty_->show();
    placeTiles();
    return;
  }
  const int size = pageSize();
  const int from = page_ * size;
  const int to = std::min(rows, from + size);
  const bool wide = !builtCompact_;
  const l10n::AppLocalizations l10n = env_.page.tickets().l10n();
  for (int r = from; r < to; ++r) {
    const RecallTileData& data = model_.tileAt(r);
    auto* tile = new RecallOrderTile(data, QColor::fromRgba(orderKindColor(data.kind)), l10n, gridArea_);
    // The compact layout marks no tile, since a tap there opens the sheet instead of selecting.
    tile->setSelected(wide && data.order_id == model_.shownSelection());
    // The id is copied because the handlers outlive this reference into the model, whose tiles
    // later updates replace.
    const std::string id = data.order_id;
    tile->setOnTap([this, id] { tap(id); });
    tile->setOnDoubleTap([this, id] { doubleTap(id); });
    if (data.is_conflict) tile->setOnReview([this, id] { openConflictReview(id); });
    tile->show();
    tiles_.push_back(tile);
  }
  pageBar_ = new _PageBar(
      page_, pageCount(), [this](int p) { setPage(p); }, gridArea_);
  pageBar_->show();
  placeTiles();
}

// Uses builtCompact_ rather than compact() so that placement matches the layout the tiles were
// built for, even in the middle of a resize.
void RecallLivePane::placeTiles() {
  if (empty_) empty_->setGeometry(gridArea_->rect());
  placeTileGrid(tiles_, pageBar_, builtCompact_ ? 2 : 5, gridArea_->size());
}

void RecallLivePane::buildSidePanel() {
  // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
  while (QLayoutItem* item = sideLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) discardWidget(w);
    delete item;
  }
  // The old buttons were just discarded, and the early return below for an empty selection would
  // otherwise leave this pointing at them.
  actions_ = nullptr;
  builtShown_ = model_.shownSelection();
  builtSourceCounts_ = model_.sourceCounts();
  builtKindCounts_ = model_.kindCounts();
  QuickFilterInputs filters;
  filters.selectedKind = inputs_.kindFilter;
  filters.selectedSource = inputs_.sourceFilter;
  // The handler looks up inputs_ when it is tapped, so it calls the callback set last, and does
  // nothing if there is none.
  filters.onToggleKind = [this](const std::string& k) {
    if (inputs_.onToggleKind) inputs_.onToggleKind(k);
  };
  filters.onToggleSource = [this](const std::string& s) {
    if (inputs_.onToggleSource) inputs_.onToggleSource(s);
  };
  filters.sourceCounts = model_.sourceCounts();
  filters.kindCounts = model_.kindCounts();
  filters_ = new RecallQuickFilters(std::move(filters), env_.page.tickets().l10n(), side_);
  sideLayout_->addWidget(filters_);
  sideLayout_->addWidget(hline(side_));
  const std::string shown = model_.shownSelection();
  if (shown.empty()) {
    auto* none = new QLabel(env_.page.tickets().l10n().text(QStringLiteral("recall_select_order")), side_);
    none->setAlignment(Qt::AlignCenter);
    sideLayout_->addWidget(none, 1);
    return;
  }
  // The stretch of 1 gives the ticket the height left over by the filters and buttons.
  sideLayout_->addWidget(new OrderTicketPane(env_.page.tickets(), shown, -1, {}, side_), 1);
  sideLayout_->addWidget(hline(side_));
  TicketActionOptions options;
  options.onView = [this, shown] { _openClosedOrderView(shown); };
  actions_ = new TicketActionButtons(env_, shown, std::move(options), side_);
  sideLayout_->addWidget(actions_);
}

// The page is taken unchecked, as redraw clamps it before any tile is read.
void RecallLivePane::setPage(int page) {
  page_ = page;
  redraw();
}

// The new selection reaches the model through liveInputs, and redraw then moves the highlight and
// the side panel together.
void RecallLivePane::_selectOrder(const std::string& orderId) {
  selected_ = orderId;
  redraw();
}

void RecallLivePane::tap(const std::string& orderId) {
  if (compact())
    _showOrderBottomSheet(orderId);
  else
    _selectOrder(orderId);
}

void RecallLivePane::doubleTap(const std::string& orderId) {
  const Json* order = env_.page.orders ? env_.page.orders->getById(orderId) : nullptr;
  // The status is lower-cased, so "Closed" and "closed" both open the details view. An order the
  // session does not find has an empty status and goes to openOrder.
  const std::string status = order ? lowerText(tileFromOrder(*order).status) : std::string();
  if (status == "closed") {
    _openClosedOrderView(orderId);
    return;
  }
  env_.openOrder(orderId, "edit");
}

void RecallLivePane::_showOrderBottomSheet(const std::string& orderId) {
  auto* sheet = new BottomSheet(this, 0.7, 0.3, 0.95);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(new OrderTicketPane(env_.page.tickets(), orderId, -1, {}, content), 1);
  col->addWidget(hline(content));
  QPointer<BottomSheet> guard(sheet);
  QPointer<RecallLivePane> self(this);
  const RecallEnv env = env_;
  TicketActionOptions options;
  options.onView = [guard, self, orderId] {
    if (guard) guard->finish();
    if (self) self->_openClosedOrderView(orderId);
  };
  options.onPay = [guard, env, orderId] {
    if (guard) guard->finish();
    // A store id of "12" gives the route /s/12/app/handheld_pay_order; the order id travels in the
    // JSON argument, not in the path.
    env.go(QStringLiteral("/s/%1/app/handheld_pay_order").arg(QString::fromStdString(env.storeId())),
           Json{{"orderId", orderId}});
  };
  options.onEdit = [guard, env, orderId] {
    if (guard) guard->finish();
    env.openOrder(orderId, "edit");
  };
  col->addWidget(new TicketActionButtons(env_, orderId, std::move(options), content));
  col->addSpacing(12);
  sheet->setContent(content);
  runDetached(BottomSheet::open(sheet));
}

void RecallLivePane::_openClosedOrderView(const std::string& orderId) {
  const Json* order = env_.page.orders ? env_.page.orders->getById(orderId) : nullptr;
  if (!order) return;
  // Facts that are absent or not an object become an empty object, so the dialog gets an object
  // either way. The key is tested first because the order is const and reading cannot add it.
  Json facts = order->contains("facts") && (*order)["facts"].is_object() ? (*order)["facts"] : Json::object();
  runDetached(showOrderDetailsDialog(env_, this, std::move(facts), tileFromOrder(*order), false));
}

void RecallLivePane::openConflictReview(const std::string& orderId) {
  if (inputs_.openReview) inputs_.openReview(orderId);
}

}  // namespace kestrio
