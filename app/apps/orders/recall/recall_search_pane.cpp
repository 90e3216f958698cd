/*
 * Turns the filter controls into one backend query and its answer into a page of tiles. The side
 * panel, or the bottom sheet on a narrow pane, calls back into the pane, which stores the choice;
 * `_executeSearch` gathers the stored state through `criteria`, sends it as filters and keeps the
 * rows in `results_`. `redraw` is the single place where the screen is rebuilt from that state, so
 * a method that changes what is shown has to end in it. The coroutines hold a QPointer to the pane
 * and check it after waiting, since the pane may be destroyed meanwhile.
 */
#include "app/apps/orders/recall/recall_search_pane.h"
#include "app/widgets/bottom_sheet.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/recall/order_details_dialog.h"
#include "app/apps/orders/recall/recall_controls.h"
#include "app/apps/orders/recall/recall_filter_panel.h"
#include "app/apps/orders/recall/recall_rules.h"
#include "app/apps/orders/recall/recall_store_reads.h"
#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/domain/orders/order_kinds.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_facts_reader.h"
#include "app/state/orders/order_session.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

QString recallSearchPaneQ(const std::string& s) { return QString::fromStdString(s); }
std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

}  // namespace

// ---- the query --------------------------------------------------------------------

std::vector<supabase::FilterNode> buildOrderSearchFilters(const OrderSearchCriteria& c) {
  namespace cond = supabase::cond;
  // Store and business date are present in each query; the conditions after them are added only
  // for criteria that are filled in.
  std::vector<supabase::FilterNode> out;
  out.push_back(cond::eq(QStringLiteral("store_id"), c.storeId));
  out.push_back(cond::eq(QStringLiteral("y_m_d"), c.bizDate));
  // An empty string counts as no selection, the same as nullopt.
  if (c.kind && !c.kind->empty()) out.push_back(cond::eq(QStringLiteral("kind"), *c.kind));
  if (c.source && !c.source->empty()) out.push_back(cond::eq(QStringLiteral("source"), *c.source));
  // A label without a column is skipped, so it widens the search instead of emptying it.
  if (c.payment)
    if (auto column = recall::paymentFlagFor(*c.payment)) out.push_back(cond::eq(recallSearchPaneQ(*column), true));
  for (const auto& label : c.statuses)
    if (auto column = recall::statusFlagFor(label)) out.push_back(cond::eq(recallSearchPaneQ(*column), true));
  // Text that is not a whole number adds no condition: " 12 " asks for 12, while "abc" leaves the
  // number out of the query.
  if (auto seq = parseInt64(trimmed(c.orderNumber))) out.push_back(cond::eq(QStringLiteral("daily_seq"), *seq));
  // Matches the text anywhere in the column, ignoring case: " 555 " becomes %555%. The escape has
  // to run before the outer wildcards are added, or they would be escaped too.
  const auto like = [&](const char* column, const std::string& value) {
    const std::string t = trimmed(value);
    if (!t.empty())
      out.push_back(cond::ilike(QString::fromLatin1(column),
                                QStringLiteral("%") + supabase::escapeLikePattern(recallSearchPaneQ(t)) + "%"));
  };
  like("server_name", c.server);
  // `last4` is matched by containment: a row fits when its array holds an entry with exactly these
  // digits, whatever other entries it has. "12" does not find "1234".
  if (const std::string card = trimmed(c.card); !card.empty())
    out.push_back(cond::or_({cond::cs(QStringLiteral("last4"), Json::array({Json{{"last4", card}}}))}));
  like("customer_phone", c.phone);
  // Table names match whole, so "1" does not also bring "12".
  if (const std::string table = trimmed(c.table); !table.empty())
    out.push_back(cond::eq(QStringLiteral("table_name"), table));
  if (!c.currentServer.empty()) out.push_back(cond::eq(QStringLiteral("server_id"), c.currentServer));
  return out;
}

// ---- the pane ---------------------------------------------------------------------

RecallSearchPane::RecallSearchPane(const RecallEnv& env, bool ascending, QWidget* parent)
    : QWidget(parent), env_(env), ascending_(ascending), results_area_(new QWidget(this)) {
  setObjectName(QStringLiteral("recallSearchPane"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  results_area_->setObjectName(QStringLiteral("searchResults"));
  // The layout sizes this area after the pane's own resize, so its resize events are watched
  // separately in `eventFilter`.
  results_area_->installEventFilter(this);
  row->addWidget(results_area_, 1);
  // Only draws the empty state; no search starts until a control asks for one.
  redraw();
}

// Sorting happens in `redraw`, so no new query is needed. The page goes back to the first because
// the reversed order puts other orders on each page.
void RecallSearchPane::setAscending(bool ascending) {
  if (ascending == ascending_) return;
  ascending_ = ascending;
  page_ = 0;
  redraw();
}

Json RecallSearchPane::_workflowData() const { return env_.settingsData("workflow"); }

QDate RecallSearchPane::_selectedDate() const { return recall::selectedDate(_workflowData(), date_, now()); }

// The date shown and the date asked for can differ: with a business day starting at 14:00, 10 May
// is asked for as 9 May.
std::string RecallSearchPane::_bizStart() const { return recall::searchBizDate(_workflowData(), _selectedDate()); }

OrderSearchCriteria RecallSearchPane::criteria() const {
  OrderSearchCriteria c;
  c.storeId = env_.storeId();
  c.bizDate = _bizStart();
  c.kind = kind_;
  c.source = source_;
  c.payment = payment_;
  c.statuses = statuses_;
  c.orderNumber = orderNumber_;
  c.server = server_;
  c.card = card_;
  c.phone = phone_;
  c.table = table_;
  // Left empty when recall by server is off, which the filter builder reads as no restriction.
  if (env_.recallByServer()) c.currentServer = env_.currentServer();
  return c;
}

// An unknown field name changes nothing.
void RecallSearchPane::setField(const std::string& field, const std::string& value) {
  if (field == "order")
    orderNumber_ = value;
  else if (field == "server")
    server_ = value;
  else if (field == "card")
    card_ = value;
  else if (field == "phone")
    phone_ = value;
  else if (field == "table")
    table_ = value;
}

// Date, kind, source and payment are kept on purpose; they stand until changed, while these last
// for one search.
void RecallSearchPane::_clearIndividualFilters() {
  orderNumber_.clear();
  server_.clear();
  card_.clear();
  phone_.clear();
  table_.clear();
  statuses_.clear();
}

QCoro::Task<> RecallSearchPane::_search() {
  _clearIndividualFilters();
  co_await _executeSearch();
}

// The strings are taken by value because the coroutine outlives the call, and `redraw` discards
// the panel that made it. Clearing before setting leaves at most one field in the query.
QCoro::Task<> RecallSearchPane::_searchByField(std::string field, std::string value) {
  _clearIndividualFilters();
  setField(field, value);
  redraw();
  co_await _executeSearch();
}

QCoro::Task<> RecallSearchPane::_searchByStatus(std::string label) {
  _clearIndividualFilters();
  // An empty label searches with no status at all, which drops the former one.
  if (!label.empty()) statuses_.insert(label);
  redraw();
  co_await _executeSearch();
}

// Pressing the selected kind again clears it. Like the source and payment toggles below, it only
// redraws; the rows on screen stay those of the last search until the next one runs.
void RecallSearchPane::_toggleKind(const std::string& key) {
  kind_ = kind_ == key ? std::nullopt : std::optional<std::string>(key);
  redraw();
}

void RecallSearchPane::_toggleSource(const std::string& key) {
  source_ = source_ == key ? std::nullopt : std::optional<std::string>(key);
  redraw();
}

void RecallSearchPane::_togglePayment(const std::string& label) {
  payment_ = payment_ == label ? std::nullopt : std::optional<std::string>(label);
  redraw();
}

// Stepping starts from the date shown, so the first step fixes a date and the clock no longer
// decides it.
void RecallSearchPane::_prevDay() {
  date_ = _selectedDate().addDays(-1);
  redraw();
}

void RecallSearchPane::_nextDay() {
  date_ = _selectedDate().addDays(1);
  redraw();
}

QCoro::Task<> RecallSearchPane::_pickDate() {
  QPointer<RecallSearchPane> self(this);
  auto* frame = new OrderDialogFrame(this, 360);
  auto* col = new QVBoxLayout(frame->card());
  auto* calendar = new QCalendarWidget(frame->card());
  const QDate today = now().date();
  calendar->setDateRange(today.addDays(-365), today.addDays(365));
  calendar->setSelectedDate(_selectedDate());
  const l10n::AppLocalizations texts = env_.page.tickets().l10n();
  // Month and day names in the store's language, as the filter's date line shows them.
  calendar->setLocale(QLocale(texts.languageCode()));
  col->addWidget(calendar);
  // Activating a day in the calendar finishes the dialog at once, without the OK button.
  QObject::connect(calendar, &QCalendarWidget::activated, frame, [frame](QDate d) { frame->finish(d); });
  frame->addActions(col, texts.text(QStringLiteral("guest_ok")), texts.text(QStringLiteral("dialog_cancel")));
  // The confirm button is found as the last push button in the card, so this depends on the order
  // in which `addActions` creates its buttons and on no other being added after them.
  auto* ok = frame->card()->findChildren<QPushButton*>().last();
  QObject::connect(ok, &QPushButton::clicked, frame, [frame, calendar] { frame->finish(calendar->selectedDate()); });
  const std::any value = co_await OrderDialogFrame::run(frame);
  if (!self) co_return;
  // A result that is not a QDate leaves the former date in place.
  if (const auto* d = std::any_cast<QDate>(&value)) setSelectedDate(*d);
}

void RecallSearchPane::setSelectedDate(QDate date) {
  date_ = date;
  redraw();
}

QCoro::Task<> RecallSearchPane::_executeSearch() {
  QPointer<RecallSearchPane> self(this);
  // The number is taken before the first wait. If search 2 starts while 1 is pending, 1 returns to
  // find 2 in the counter and knows it is out of date.
  const std::uint64_t mine = ++searchSeq_;
  loading_ = true;
  error_.reset();
  redraw();
  // Stands as the reply when there is no facts reader, so that case ends in the same error branch
  // as a failed request.
  OrderBackendResult reply = OrderBackendResult::failure(OrderBackendOutcome::failed, "Order search unavailable");
  // The criteria are read here, before the wait; filter changes made while the request runs do not
  // affect it.
  if (env_.facts) reply = co_await env_.facts->searchFacts(buildOrderSearchFilters(criteria()));
  if (!self) co_return;
  // Only the latest search shows: an earlier one that answers late is dropped.
  if (mine != searchSeq_) co_return;
  if (reply) {
    // Anything but an array becomes an empty one, so a malformed answer shows as no results. Page
    // and selection are reset because they referred to the former rows.
    results_ = reply.value().is_array() ? reply.value() : Json::array();
    page_ = 0;
    selected_.reset();
  } else {
    // The former rows stay in `results_`, but the error text is drawn in their place.
    error_ = recallSearchPaneQ(reply.message());
  }
  loading_ = false;
  redraw();
}

// The page sizes 8 and 20 are repeated in `redraw` and have to agree with it, or the page bar
// would offer pages the tiles do not match.
int RecallSearchPane::pageCount() const {
  const std::size_t n = results_.is_array() ? results_.size() : 0;
  return recall::pageCount(n, compact() ? 8 : 20);
}

// Out-of-range pages are brought back into range by `redraw`.
void RecallSearchPane::setPage(int page) {
  page_ = page;
  redraw();
}

// On a narrow pane one tap opens the details. On a wide one the first tap selects and a second on
// the same order opens.
void RecallSearchPane::tap(const RecallTileData& record) {
  if (compact() || (selected_ && *selected_ == record.order_id)) {
    runDetached(_showDetails(record));
    return;
  }
  // The id is copied before `redraw`, which discards the tile whose callback holds `record`; do
  // not use `record` after it.
  selected_ = record.order_id;
  redraw();
}

QCoro::Task<> RecallSearchPane::_showDetails(RecallTileData record) {
  QPointer<RecallSearchPane> self(this);
  const RecallEnv env = env_;
  // Taken before the first wait, since a search finishing meanwhile may replace `results_`.
  Json fact = recall::factForTile(results_, record.order_id);
  OrderSession* orders = env.page.orders;
  if (!orders) {
    env.page.snack(env.page.tickets().l10n().text(QStringLiteral("recall_session_unavailable")));
    co_return;
  }
  if (!env.backend) {
    env.page.snack(env.page.tickets().l10n().text(QStringLiteral("recall_order_not_found")));
    co_return;
  }
  // A second tap while the order is still being read would open a second dialog over the first.
  if (openingDetails_) co_return;
  // Each later exit on which the pane still exists has to clear this flag, or no further order
  // could be opened.
  openingDetails_ = true;
  const std::string id = record.order_id;
  std::string table = "order_tb", column = "data";
  Json byId = Json::object();
  byId["id"] = id;
  auto row = co_await env.backend->selectOne(std::move(table), std::move(column), std::move(byId), std::string());
  if (!self) co_return;
  if (!row) {
    openingDetails_ = false;
    env.page.snack(env.page.tickets()
                       .l10n()
                       .text(QStringLiteral("recall_load_failed"))
                       .replace(QStringLiteral("{}"), recallSearchPaneQ(row.message())));
    co_return;
  }
  const Json& value = row.value();
  // A row whose `data` is absent or null is reported as an order not found.
  if (!value.is_object() || !value.contains("data") || value["data"].is_null()) {
    openingDetails_ = false;
    env.page.snack(env.page.tickets().l10n().text(QStringLiteral("recall_order_not_found")));
    co_return;
  }
  // The full order goes into the session before the dialog opens; the dialog itself is handed only
  // the summary row and the tile.
  co_await orders->addToSynced(id, value["data"]);
  if (!self) co_return;
  openingDetails_ = false;
  co_await showOrderDetailsDialog(env, this, std::move(fact), std::move(record), true);
}

// The values are a snapshot, which is why `redraw` builds a new panel after a change. The
// callbacks hold a QPointer, so one that fires after the pane is gone does nothing.
FilterPanelInputs RecallSearchPane::panelInputs() {
  FilterPanelInputs in;
  QPointer<RecallSearchPane> self(this);
  in.selectedDate = _selectedDate();
  in.pickDate = [self] {
    if (self) runDetached(self->_pickDate());
  };
  in.prevDay = [self] {
    if (self) self->_prevDay();
  };
  in.nextDay = [self] {
    if (self) self->_nextDay();
  };
  in.selectedKind = kind_;
  in.selectedSource = source_;
  in.selectedPayment = payment_;
  in.toggleKind = [self](const std::string& k) {
    if (self) self->_toggleKind(k);
  };
  in.toggleSource = [self](const std::string& k) {
    if (self) self->_toggleSource(k);
  };
  in.togglePayment = [self](const std::string& k) {
    if (self) self->_togglePayment(k);
  };
  in.selectedStatuses = statuses_;
  in.orderNumber = orderNumber_;
  in.server = server_;
  in.card = card_;
  in.phone = phone_;
  in.table = table_;
  in.serverChoices = recallServerChoices(env_.page.store);
  in.tableChoices = recallTableChoices(env_.page.store);
  in.search = [self] {
    if (self) runDetached(self->_search());
  };
  in.searchByField = [self](const std::string& f, const std::string& v) {
    if (self) runDetached(self->_searchByField(f, v));
  };
  in.searchByStatus = [self](const std::string& l) {
    if (self) runDetached(self->_searchByStatus(l));
  };
  return in;
}

QCoro::Task<> RecallSearchPane::_showFilterSheet() {
  auto* sheet = new BottomSheet(this, 0.85, 0.4, 0.95);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Built from the same inputs as the side panel, so a search started in the sheet takes the same
  // path.
  scroll->setWidget(_FilterPanel::buildContent(panelInputs(), env_.page.tickets().l10n(), scroll));
  sheet->setContent(scroll);
  co_await BottomSheet::run(sheet);
}

bool RecallSearchPane::eventFilter(QObject* watched, QEvent* event) {
  // The tiles follow the area's own size, which the layout sets after the pane's.
  if (watched == results_area_ && event->type() == QEvent::Resize) placeTiles();
  return QWidget::eventFilter(watched, event);
}

void RecallSearchPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Crossing the compact width changes the controls, the page size and the columns, so the widgets
  // are rebuilt; any other resize just moves them.
  if (compact() != builtCompact_)
    redraw();
  else
    placeTiles();
}

void RecallSearchPane::redraw() {
  builtCompact_ = compact();
  // The count may have shrunk since the last draw: with 45 orders, index 5 of 6 narrow pages
  // becomes index 2 of 3 when the pane widens.
  page_ = recall::clampPage(page_, pageCount());
  // The panel shows the state as it is now.
  if (panel_) discardWidget(panel_);
  panel_ = nullptr;
  if (fab_) discardWidget(fab_);
  fab_ = nullptr;
  if (!builtCompact_) {
    panel_ = new _FilterPanel(panelInputs(), env_.page.tickets().l10n(), this);
    panel_->setFixedWidth(340);
    static_cast<QHBoxLayout*>(layout())->addWidget(panel_);
  } else {
    auto* fab = new QPushButton(QStringLiteral("🔍"), results_area_);
    fab->setObjectName(QStringLiteral("searchFab"));
    fab->setFixedSize(56, 56);
    fab->setStyleSheet(
        QStringLiteral("QPushButton { background: #0d47a1; color: white; border-radius: 28px;"
                       " font-size: 20px; }"));
    QPointer<RecallSearchPane> self(this);
    connect(fab, &QPushButton::clicked, this, [self] {
      if (self) runDetached(self->_showFilterSheet());
    });
    // A child added to a parent already on screen stays hidden until shown, so the button, tiles,
    // label and page bar each need this call.
    fab->show();
    fab_ = fab;
  }

  discardTiles(tiles_);
  if (pageBar_) discardWidget(pageBar_);
  pageBar_ = nullptr;
  if (state_) discardWidget(state_);
  state_ = nullptr;

  // The whole result is sorted before a page is cut from it, so the order runs on from page to
  // page.
  const std::vector<RecallTileData> records = recall::searchTiles(results_, ascending_);
  auto stateText = [this](const QString& text, const QString& style) {
    state_ = new QLabel(text, results_area_);
    state_->setObjectName(QStringLiteral("searchState"));
    state_->setAlignment(Qt::AlignCenter);
    state_->setWordWrap(true);
    state_->setStyleSheet(style);
    state_->show();
  };
  // Loading hides an error, and an error hides the rows, so a state text and tiles are never on
  // screen together.
  if (loading_) {
    stateText(QStringLiteral("…"), QStringLiteral("font-size: 28px; color: #757575;"));
    state_->setProperty("loading", true);
  } else if (error_) {
    stateText(*error_, QStringLiteral("color: #d32f2f;"));
  } else if (records.empty()) {
    stateText(env_.page.tickets().l10n().text(QStringLiteral("recall_no_results")),
              QStringLiteral("color: #9e9e9e; font-size: 16px;"));
  } else {
    const int size = builtCompact_ ? 8 : 20;
    const int from = page_ * size;
    // The last page may be short: 45 orders at 20 a page, index 2, run from 40 to 45 and give five
    // tiles.
    const int to = std::min(static_cast<int>(records.size()), from + size);
    const l10n::AppLocalizations l10n = env_.page.tickets().l10n();
    for (int i = from; i < to; ++i) {
      const RecallTileData& record = records[static_cast<std::size_t>(i)];
      auto* tile = new RecallOrderTile(record, QColor::fromRgba(orderKindColor(record.kind)), l10n, results_area_);
      tile->setSelected(!builtCompact_ && selected_ && *selected_ == record.order_id);
      // `record` is captured by copy, because `records` ends with this function while the tile
      // lives on.
      tile->setOnTap([this, record] { tap(record); });
      tile->show();
      tiles_.push_back(tile);
    }
    pageBar_ = new _PageBar(
        page_, pageCount(), [this](int p) { setPage(p); }, results_area_);
    pageBar_->show();
  }
  // The new widgets have no geometry yet, so placing them comes last.
  placeTiles();
}

void RecallSearchPane::placeTiles() {
  const int w = results_area_->width(), h = results_area_->height();
  if (state_) state_->setGeometry(0, 0, w, h);
  // Two columns for 8 tiles and five for 20 both make four rows; changing a page size alone would
  // break that.
  placeTileGrid(tiles_, pageBar_, builtCompact_ ? 2 : 5, results_area_->size());
  if (fab_) {
    fab_->move(w - 16 - fab_->width(), h - 16 - fab_->height());
    // The tiles are created after the button and would otherwise cover it.
    fab_->raise();
  }
}

}  // namespace kestrio
