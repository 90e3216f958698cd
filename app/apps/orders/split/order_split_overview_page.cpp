/*
 * Builds the split screen as one replaceable body widget under a fixed top bar: landscape,
 * portrait or all splits side by side. Selection, tab and view setters change a field and then
 * rebuild the body, while a ticket change refreshes the labels at once and queues a rebuild that
 * runs if the shape differs from the one last built. Events from the master and selected-split
 * panes pass through a pipeline that rewrites the op, stamps the order id and awaits the host
 * callback; the side-by-side columns go to the host directly. Work that outlives a call holds the
 * page through a QPointer and checks it again after waiting.
 */
#include "app/apps/orders/split/order_split_overview_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/orders/split/order_split_app_bar.h"
#include "app/apps/orders/ticket/ticket_control.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// The vertical line is 1 pixel wide, and _scrollToTicket counts that pixel in its column pitch, so
// a change of width here has to be made there too.
QFrame* orderSplitOverviewPageDivider(QWidget* parent, bool vertical = true) {
  auto* line = new QFrame(parent);
  line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
  line->setFixedWidth(vertical ? 1 : QWIDGETSIZE_MAX);
  if (!vertical) line->setFixedHeight(1);
  ui::setRole(line, "vdivider");
  return line;
}

// Gives an empty string when the event is no object or its op is missing or not a string, so
// callers can compare ops without a JSON type error.
std::string orderSplitOverviewPageOpOf(const Json& event) {
  return event.is_object() && event.contains("op") && event["op"].is_string() ? event["op"].get<std::string>()
                                                                               : std::string();
}

}  // namespace

OrderSplitOverviewPage::OrderSplitOverviewPage(OrderPageEnv env, const StoreReceiptPrinting* printing,
                                               std::string orderId, int initialSplit, OrderEventCallback host,
                                               QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      printing_(printing),
      orderId_(std::move(orderId)),
      host_(std::move(host)),
      selected_(std::max(initialSplit, 0)) {
  setObjectName(QStringLiteral("splitOverview"));
  // The pipeline steps are coroutines that may resume after the page is deleted, so they hold a
  // guarded pointer to it and their own copies of the host callback and order id.
  QPointer<OrderSplitOverviewPage> self(this);
  OrderEventCallback hostCb = host_;
  const std::string id = orderId_;
  OrderSession* orders = env_.orders;

  _eventPipelineMaster = std::make_unique<EventPipeline<Json>>(
      // Pre: what a master event means on this screen.
      [self, orders, id](Json event) -> QCoro::Task<Json> {
        const std::string op = orderSplitOverviewPageOpOf(event);
        // With nothing on any split there is no rest to separate, so the event becomes a split_pay
        // without sub_idx, which stands for the whole order.
        if (op == "pay_rest" && orders && orders->allSplitsEmpty(id)) {
          event["op"] = "split_pay";
        } else if (op == "double_tap_detail" && self) {
          // A second tap on a master line means moving it to the split selected when the event
          // runs, so the index is read here and not when the pane was built.
          event["op"] = "to_sub";
          event["sub_idx"] = self->selected_;
        }
        co_return event;
      },
      [hostCb, id](Json event) -> QCoro::Task<Json> {
        event["order_id"] = id;
        co_return co_await hostCb(std::move(event));
      },
      // Post: the rest moved into a new last split, which is paid next.
      [self, orders, id](Json result) -> QCoro::Task<Json> {
        // The test is on the host's result, not on the event sent: a pay_rest that the first step
        // turned into split_pay went to the host under that op.
        if (orderSplitOverviewPageOpOf(result) == "pay_rest" && self && orders) {
          // The selection has to change before the event is sent, because the sub pipeline stamps
          // sub_idx from selected_. If the rest went into a new split 1 beside split 0, this
          // selects 1 and the payment goes out with sub_idx 1.
          self->selectSplit(orders->lastSplitIdx(id));
          Json pay = Json::object();
          pay["op"] = "split_pay";
          co_await self->_handleSubUiEvent(std::move(pay));
        }
        co_return result;
      });
  _eventPipelineSub = std::make_unique<EventPipeline<Json>>(
      [](Json event) -> QCoro::Task<Json> {
        // The target is the master, so no index is added in this step; the next one stamps the
        // selected split as the source of the line.
        if (orderSplitOverviewPageOpOf(event) == "double_tap_detail") event["op"] = "to_master";
        co_return event;
      },
      [self, hostCb, id](Json event) -> QCoro::Task<Json> {
        event["order_id"] = id;
        if (self) event["sub_idx"] = self->selected_;
        co_return co_await hostCb(std::move(event));
      },
      [](Json result) -> QCoro::Task<Json> { co_return result; });

  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  bar_ = new order_split_app_bar::OrderTopBar(env_, printing_, orderId_, [self] {
    if (!self) return;
    // Back is two-level: from the side-by-side view it returns to the normal body, and from there
    // it sends split_back to the host.
    if (self->allSplits_) self->setAllSplitsShown(false);
    else runDetached([](QPointer<OrderSplitOverviewPage> page) -> QCoro::Task<> {
      Json back = Json::object();
      back["op"] = "split_back";
      if (page) co_await page->_handleMasterUiEvent(std::move(back));
    }(self));
  }, this);
  layout_->addWidget(bar_);
  // Item counts can change while the shape stays the same, and then no rebuild follows, so the
  // labels are refreshed directly as well.
  env_.tickets().onChange(this, [this] {
    scheduleRebuild();
    refreshTexts();
  });
  rebuild();
}

OrderSplitOverviewPage::~OrderSplitOverviewPage() = default;

// ---- events ----

QCoro::Task<Json> OrderSplitOverviewPage::_handleMasterUiEvent(Json event) {
  // The copy lives in this coroutine's frame, so the pipeline and the captures of its steps stay
  // alive while the event is awaited, even if the page and its unique_ptr are destroyed meanwhile.
  EventPipeline<Json> pipeline = *_eventPipelineMaster;
  co_return co_await pipeline.execute(std::move(event));
}

QCoro::Task<Json> OrderSplitOverviewPage::_handleSubUiEvent(Json event) {
  EventPipeline<Json> pipeline = *_eventPipelineSub;
  co_return co_await pipeline.execute(std::move(event));
}

// Serves the columns of the all-splits view. The index is fixed when the handler is made, and the
// event skips both pipelines, so a double_tap_detail reaches the host under its own op instead of
// as to_sub or to_master.
OrderEventCallback OrderSplitOverviewPage::_buildSplitHandler(int idx) {
  return [host = host_, id = orderId_, idx](Json event) -> QCoro::Task<Json> {
    event["order_id"] = id;
    event["sub_idx"] = idx;
    co_return co_await host(std::move(event));
  };
}

// Turns an awaitable callback into a plain handler that starts the task and drops its result. The
// callback is passed as a parameter, not captured, because parameters are moved into the coroutine
// frame while a temporary lambda's captures end with the lambda.
OrderEventHandler OrderSplitOverviewPage::fired(OrderEventCallback callback) {
  return [callback](Json event) {
    runDetached([](OrderEventCallback cb, Json e) -> QCoro::Task<> { co_await cb(std::move(e)); }(callback,
                                                                                                 std::move(event)));
  };
}

QCoro::Task<> OrderSplitOverviewPage::_addOneSplit() {
  QPointer<OrderSplitOverviewPage> self(this);
  Json add = Json::object();
  add["op"] = "split_add";
  add["order_id"] = orderId_;
  add["count"] = 1;
  // The host has to finish adding the split before the last index is read, or the previous last
  // split would be selected.
  co_await _handleMasterUiEvent(std::move(add));
  // The page may have been closed while the host was working, so members are touched only after
  // this check.
  if (!self || !env_.orders) co_return;
  selectSplit(env_.orders->lastSplitIdx(orderId_));
}

QCoro::Task<> OrderSplitOverviewPage::_ensureFirstSplitIfNeeded() {
  // An order that already has a split is left alone. The call goes straight to the session, so the
  // host sees no event for it.
  if (!env_.orders || env_.orders->hasSplits(orderId_)) co_return;
  co_await env_.orders->addSplits(orderId_, 1);
}

// Counts the ticket's detail lines, not quantities; idx -1 is the master. A missing session,
// ticket, data object or details array counts as 0.
int OrderSplitOverviewPage::_itemCount(const OrderSession* session, const std::string& orderId, int idx) {
  if (!session) return 0;
  const auto ticket = session->snapshot(orderId, idx);
  if (!ticket || !ticket->contains("data") || !(*ticket)["data"].is_object()) return 0;
  const Json details = (*ticket)["data"].value("details", Json());
  return details.is_array() ? static_cast<int>(details.size()) : 0;
}

// ---- state ----

int OrderSplitOverviewPage::splitCount() const {
  // Reports 1 even when the order is unknown or has no splits yet, so there is a slot to draw and
  // clampSelected has a valid index to fall back on.
  const Json* order = env_.orders ? env_.orders->getById(orderId_) : nullptr;
  if (!order || !order->contains("splits") || !(*order)["splits"].is_array() || (*order)["splits"].empty()) return 1;
  return static_cast<int>((*order)["splits"].size());
}

// Leaves selected_ within 0 to count - 1, which is a real range because splitCount is at least 1.
// With two splits, 5 becomes 1 and a negative index becomes 0.
void OrderSplitOverviewPage::clampSelected() {
  const int count = splitCount();
  if (selected_ >= count) selected_ = count - 1;
  if (selected_ < 0) selected_ = 0;
}

// Takes any index, since rebuild clamps it before the panes are made.
void OrderSplitOverviewPage::selectSplit(int idx) {
  selected_ = idx;
  rebuild();
}

void OrderSplitOverviewPage::setAllSplitsShown(bool on) {
  allSplits_ = on;
  rebuild();
}

void OrderSplitOverviewPage::setPortraitTab(int tab) {
  portraitTab_ = tab;
  rebuild();
}

// Decided by the page's own width, not by screen orientation: 600 is landscape, 599 is portrait.
bool OrderSplitOverviewPage::landscape() const { return width() >= kLandscapeFrom; }

OrderSplitOverviewPage::Shape OrderSplitOverviewPage::shape() const {
  return Shape{allSplits_, landscape(), selected_, splitCount(), portraitTab_};
}

void OrderSplitOverviewPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A page can be hidden and shown again; the flag keeps later shows from queueing the first-split
  // check once more.
  if (firstShown_) return;
  firstShown_ = true;
  // After the first frame, so the screen shows before the session is asked.
  QTimer::singleShot(0, this, [this] { runDetached(_ensureFirstSplitIfNeeded()); });
}

void OrderSplitOverviewPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilds just when the width crosses the landscape limit. Rebuilding on each resize step would
  // replace the panes continually while a window is dragged.
  if (built_ && built_->wide != landscape()) rebuild();
}

void OrderSplitOverviewPage::scheduleRebuild() {
  // Several changes before the event loop turns share one queued check.
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  // Not inside the session's signal: a pane whose event caused it may still be running.
  QTimer::singleShot(0, this, [this] {
    rebuildQueued_ = false;
    // Clamping comes before the comparison, since a removed split can leave selected_ past the end
    // and shape() reports it as it stands.
    clampSelected();
    // An empty built_ compares unequal to any shape, so the body is then built again.
    if (built_ != shape()) rebuild();
  });
}

// Replaces the body whatever its shape. The clamped selection is recorded in built_ first, so the
// later comparisons in resizeEvent and scheduleRebuild match what the new body shows.
void OrderSplitOverviewPage::rebuild() {
  clampSelected();
  built_ = shape();
  if (body_) {
    // The old body is hidden at once so that it does not show beside the new one, but deleted
    // later, because the click that led here may come from a button inside it.
    body_->hide();
    body_->deleteLater();
  }
  // The function refers to labels of the old body, and the portrait builder is the one that sets a
  // new one. In the other bodies it stays empty and refreshTexts does nothing.
  textRefresh_ = nullptr;
  // The all-splits view takes precedence over the width.
  QWidget* body = allSplits_ ? _buildAllSplitsFullScreen() : landscape() ? _buildLandscapeBody() : _buildPortraitBody();
  body_ = body;
  layout_->addWidget(body, 1);
  // The portrait tab and selector are created without text and get it here.
  refreshTexts();
}

void OrderSplitOverviewPage::refreshTexts() {
  if (textRefresh_) textRefresh_();
}

QList<TicketPane*> OrderSplitOverviewPage::panes() const {
  // Searches the current body alone, so panes of a replaced body still waiting for deletion are
  // left out.
  return body_ ? body_->findChildren<TicketPane*>() : QList<TicketPane*>();
}

// ---- bodies ----

QWidget* OrderSplitOverviewPage::masterColumn(QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  QPointer<OrderSplitOverviewPage> self(this);
  OrderEventCallback master = [self](Json e) -> QCoro::Task<Json> {
    if (!self) co_return e;
    co_return co_await self->_handleMasterUiEvent(std::move(e));
  };
  // Index -1 shows the master ticket, the same convention as in _itemCount.
  auto* pane = new TicketPane(env_.tickets(), orderId_, -1, fired(master), column);
  pane->setObjectName(QStringLiteral("masterPane"));
  v->addWidget(pane, 1);
  v->addWidget(new SplitTicketMasterControls(env_.tickets(), orderId_, fired(master), column));
  return column;
}

QWidget* OrderSplitOverviewPage::splitColumn(QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  QPointer<OrderSplitOverviewPage> self(this);
  OrderEventCallback sub = [self](Json e) -> QCoro::Task<Json> {
    if (!self) co_return e;
    co_return co_await self->_handleSubUiEvent(std::move(e));
  };
  // The pane is bound to the split selected now. A new selection therefore needs a rebuild, which
  // is why Shape includes it.
  auto* pane = new TicketPane(env_.tickets(), orderId_, selected_, fired(sub), column);
  pane->setObjectName(QStringLiteral("splitPane"));
  v->addWidget(pane, 1);
  v->addWidget(new SplitTicketSubControls(env_.tickets(), orderId_, selected_, fired(sub), column));
  return column;
}

QWidget* OrderSplitOverviewPage::_buildLandscapeBody() {
  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("landscapeBody"));
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Equal stretch on both tickets shares what the side panel and the two dividers leave: at 1000
  // pixels, 1000 - 180 - 2 = 818, or 409 each where minimum sizes allow.
  row->addWidget(masterColumn(body), 3);
  row->addWidget(orderSplitOverviewPageDivider(body));
  row->addWidget(splitColumn(body), 3);
  row->addWidget(orderSplitOverviewPageDivider(body));

  auto* side = new QWidget(body);
  side->setObjectName(QStringLiteral("splitSidePanel"));
  side->setFixedWidth(kSidePanelWidth);
  auto* v = new QVBoxLayout(side);
  v->setContentsMargins(8, 8, 8, 8);
  auto* add = new QPushButton(QStringLiteral("+  New Split"), side);
  add->setAccessibleName(QStringLiteral("New Split"));
  ui::setRole(add, "filled");
  connect(add, &QPushButton::clicked, this, [this] { runDetached(_addOneSplit()); });
  v->addWidget(add);
  auto* list = new QScrollArea(side);
  list->setWidgetResizable(true);
  list->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget;
  auto* lv = new QVBoxLayout(inner);
  lv->setContentsMargins(0, 0, 0, 0);
  const int count = splitCount();
  for (int i = 0; i < count; ++i) {
    // Labels count from 1 and indexes from 0, so index 1 of 3 reads [2/3].
    auto* b = new QPushButton(QStringLiteral("[%1/%2]").arg(i + 1).arg(count), inner);
    ui::setRole(b, i == selected_ ? "filled" : "tonal");
    connect(b, &QPushButton::clicked, this, [this, i] { selectSplit(i); });
    lv->addWidget(b);
  }
  lv->addStretch();
  list->setWidget(inner);
  v->addWidget(list, 1);
  auto* all = new QPushButton(QStringLiteral("All Splits"), side);
  ui::setRole(all, "tonal");
  connect(all, &QPushButton::clicked, this, [this] { setAllSplitsShown(true); });
  v->addWidget(all);
  row->addWidget(side);
  return body;
}

QWidget* OrderSplitOverviewPage::_portraitSplitSelector(QWidget* parent) {
  auto* selector = new QToolButton(parent);
  selector->setObjectName(QStringLiteral("splitSelector"));
  selector->setPopupMode(QToolButton::InstantPopup);
  selector->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ui::setRole(selector, portraitTab_ == 1 ? "filled" : "tonal");
  auto* menu = new QMenu(selector);
  const int count = splitCount();
  for (int k = 1; k <= count; ++k) {
    QAction* a = menu->addAction(QStringLiteral("Split %1/%2").arg(k).arg(count));
    a->setCheckable(true);
    a->setChecked(k - 1 == selected_);
    if (k - 1 == selected_) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
    connect(a, &QAction::triggered, this, [this, k] {
      // The field is set directly instead of through selectSplit, so setPortraitTab does a single
      // rebuild for both changes.
      selected_ = k - 1;
      setPortraitTab(1);
    });
  }
  selector->setMenu(menu);
  return selector;
}

QWidget* OrderSplitOverviewPage::_buildPortraitBody() {
  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("portraitBody"));
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 4, 8, 4);
  auto* master = new QPushButton(body);
  master->setObjectName(QStringLiteral("masterTab"));
  ui::setRole(master, portraitTab_ == 0 ? "filled" : "tonal");
  connect(master, &QPushButton::clicked, this, [this] { setPortraitTab(0); });
  bar->addWidget(master);
  // The selector must remain a QToolButton for this cast to hold; the type is needed to set its
  // text later.
  auto* selector = static_cast<QToolButton*>(_portraitSplitSelector(body));
  bar->addWidget(selector, 1);
  auto* add = new QToolButton(body);
  add->setText(QStringLiteral("+"));
  add->setToolTip(QStringLiteral("New Split"));
  add->setAccessibleName(QStringLiteral("New Split"));
  ui::setRole(add, "icon");
  connect(add, &QToolButton::clicked, this, [this] {
    runDetached([](QPointer<OrderSplitOverviewPage> self) -> QCoro::Task<> {
      if (!self) co_return;
      co_await self->_addOneSplit();
      // _addOneSplit has already selected the new split; this switches to the tab that shows it,
      // after a second check because the page may have gone during the wait.
      if (self) self->setPortraitTab(1);
    }(QPointer<OrderSplitOverviewPage>(this)));
  });
  bar->addWidget(add);
  auto* all = new QToolButton(body);
  all->setText(QStringLiteral("▥"));
  all->setToolTip(QStringLiteral("All Splits"));
  all->setAccessibleName(QStringLiteral("All Splits"));
  ui::setRole(all, "icon");
  connect(all, &QToolButton::clicked, this, [this] { setAllSplitsShown(true); });
  bar->addWidget(all);
  v->addLayout(bar);
  v->addWidget(portraitTab_ == 0 ? masterColumn(body) : splitColumn(body), 1);

  QPointer<QPushButton> masterTab(master);
  QPointer<QToolButton> face(selector);
  // Selection, split count and item counts are read at call time, so the labels follow the order
  // without a rebuild. With selected_ 1, three splits and four lines the selector reads "Split 2/3
  // (4)".
  textRefresh_ = [this, masterTab, face] {
    if (masterTab) masterTab->setText(QStringLiteral("Master (%1)").arg(_itemCount(env_.orders, orderId_, -1)));
    if (face)
      face->setText(QStringLiteral("Split %1/%2 (%3)  ▾")
                        .arg(selected_ + 1)
                        .arg(splitCount())
                        .arg(_itemCount(env_.orders, orderId_, selected_)));
  };
  return body;
}

QWidget* OrderSplitOverviewPage::_buildAllSplitsFullScreen() {
  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("allSplitsBody"));
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  const int count = splitCount();
  auto* head = new QHBoxLayout;
  head->setContentsMargins(12, 6, 12, 6);
  auto* title = new QLabel(QStringLiteral("All Splits (%1)").arg(count), body);
  ui::setRole(title, "title");
  head->addWidget(title, 1);
  auto* close = new QPushButton(QStringLiteral("Close"), body);
  ui::setRole(close, "text");
  connect(close, &QPushButton::clicked, this, [this] { setAllSplitsShown(false); });
  head->addWidget(close);
  v->addLayout(head);

  auto* scroll = new QScrollArea(body);
  scroll->setObjectName(QStringLiteral("allSplitsScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
  auto* strip = new QWidget;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < count; ++i) {
    if (i > 0) row->addWidget(orderSplitOverviewPageDivider(strip));
    auto* column = new QFrame(strip);
    column->setObjectName(QStringLiteral("splitColumn%1").arg(i));
    column->setFixedWidth(kColumnWidth);
    // eventFilter finds the tapped column by this property. The header carries none and is
    // resolved through its parent.
    column->setProperty("splitIndex", i);
    // The selector names this one column, because a bare QFrame rule would also draw the border
    // around child frames, labels included.
    if (i == selected_) column->setStyleSheet(QStringLiteral("QFrame#splitColumn%1{border:2px solid palette(highlight);}").arg(i));
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    auto* header = new QLabel(QStringLiteral("Split %1/%2").arg(i + 1).arg(count), column);
    header->setAlignment(Qt::AlignCenter);
    header->setMinimumHeight(32);
    header->setAutoFillBackground(true);
    ui::setRole(header, i == selected_ ? "filled" : "caption");
    if (i != selected_) header->setEnabled(false);  // faint
    cv->addWidget(header);
    // The handler is tied to column i, so an event from this pane carries its own index even when
    // another split is selected.
    cv->addWidget(new TicketPane(env_.tickets(), orderId_, i, fired(_buildSplitHandler(i)), column), 1);
    column->installEventFilter(this);
    header->installEventFilter(this);
    row->addWidget(column);
  }
  row->addStretch();
  scroll->setWidget(strip);
  v->addWidget(scroll, 1);
  allScroll_ = scroll;
  return body;
}

bool OrderSplitOverviewPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    QObject* column = watched;
    // The filter sits on the columns and on their headers; a header has no splitIndex, so its
    // parent column is tried.
    if (!column->property("splitIndex").isValid()) column = watched->parent();
    if (column && column->property("splitIndex").isValid()) {
      const int i = column->property("splitIndex").toInt();
      selected_ = i;
      // While built_ is empty, resizeEvent starts no rebuild of its own and a queued change check
      // treats the body as outdated.
      built_.reset();
      // Deferred because the tapped widget belongs to the body about to be replaced and is still
      // handling its event. The scroll comes after the rebuild, which points allScroll_ at the new
      // scroll area.
      QTimer::singleShot(0, this, [this, i] {
        rebuild();
        _scrollToTicket(i);
      });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void OrderSplitOverviewPage::_scrollToTicket(int idx) {
  // Outside the all-splits view the scroll area is gone or hidden, and there is nothing to scroll.
  if (!allScroll_ || !allScroll_->isVisible()) return;
  QScrollBar* bar = allScroll_->horizontalScrollBar();
  const int viewport = allScroll_->viewport()->width();
  // Centres the column, whose left edge lies at idx times 281 pixels (280 plus the divider). In an
  // 800-pixel viewport index 3 gives 843 - 260 = 583, and index 0 gives -260, which is clamped to
  // 0; the upper bound is the bar's maximum.
  const int target = std::clamp(idx * (kColumnWidth + 1) - (viewport - kColumnWidth) / 2, 0, bar->maximum());
  // Two running animations would both drive the scroll value. Stopping the old one also deletes
  // it, and the QPointer then clears itself.
  if (scrollAnim_) scrollAnim_->stop();
  // No start value is set, so the movement begins at the bar's current position.
  auto* anim = new QPropertyAnimation(bar, "value", this);
  anim->setDuration(kScrollMs);
  anim->setEasingCurve(QEasingCurve::InOutCubic);
  anim->setEndValue(target);
  scrollAnim_ = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace kestrio
