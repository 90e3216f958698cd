/*
 * Runs one order entry as a chain of stages, from the route's inputs to an open order. resetState
 * clears the answers, scheduleStart queues _startFlow, and the stage pages call back into handlers
 * that store an answer and move on, until _createOrder turns the answers into overrides and makes
 * the order. setStage swaps the page shown. The flow's coroutines note flowGen_ before they wait
 * and compare it afterwards, so an answer that belongs to earlier inputs is dropped. An entry
 * opened on an existing order goes straight to the ready stage.
 */
#include "app/apps/orders/entry/order_entry_screen.h"

#include <qcoro/qcorosignal.h>

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/orders/entry/delivery_customer_info_page.h"
#include "app/apps/orders/entry/entry_store_reads.h"
#include "app/apps/orders/entry/guest_count_page.h"
#include "app/apps/orders/entry/table_select_page.h"
#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/apps/payments/views/dialog_run.h"
#include "app/domain/access/auth_utils.h"
#include "app/domain/orders/entry_json.h"
#include "app/domain/orders/order_kinds.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/services/access/store_access.h"
#include "app/services/customer_display/cust_disp_helper.h"
#include "app/services/messages/msg_session.h"
#include "app/shell/app_bar.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/pinpad_auth.h"

namespace kestrio {
namespace {

using entry_json::at;
using entry_json::textOf;

const QString kOrderEntryScreenTag = QStringLiteral("OrderEntryScreen");

QString orderEntryScreenQ(const std::string& s) { return QString::fromStdString(s); }

// An empty id and the word "new" both ask for a new order; other text is taken as the id of an
// existing one.
bool isNewOrder(const QString& id) { return id.isEmpty() || id == u"new"; }

// Gives nothing unless extra is a map with another map under "initialEvent". The values are
// flattened: booleans stay, numbers of the listed types become doubles, and the rest becomes text,
// so an int 3 arrives as 3.0.
std::optional<Json> initialEventOf(const QVariant& extra) {
  if (extra.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariant event = extra.toMap().value(QStringLiteral("initialEvent"));
  if (event.typeId() != QMetaType::QVariantMap) return std::nullopt;
  Json out = Json::object();
  const QVariantMap map = event.toMap();
  for (auto it = map.begin(); it != map.end(); ++it) {
    const QVariant& v = it.value();
    if (v.typeId() == QMetaType::Bool)
      out[it.key().toStdString()] = v.toBool();
    else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
      out[it.key().toStdString()] = v.toDouble();
    else
      out[it.key().toStdString()] = v.toString().toStdString();
  }
  return out;
}

}  // namespace

// An admin passes before the groups are looked at; for others one group with the flag is enough.
// The flag must be the boolean true, so a text "true" or a 1 grants nothing.
bool OrderEntryScreen::canCreateTickets(const Json& usersData, const QString& employeeId) {
  if (auth_utils::isAdmin(usersData, employeeId)) return true;
  for (const Json& group : auth_utils::getGroupsForUser(usersData, employeeId)) {
    const Json& flag = at(group, "can_ticket");
    if (flag.is_boolean() && flag.get<bool>()) return true;
  }
  return false;
}

OrderEntryScreen::OrderEntryScreen(OrderEntryDeps deps, OrderEntryInputs inputs, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("orderEntryScreen"));
  if (!deps_.orders || !deps_.store) throw std::logic_error("order entry built without its store");
  // Has to be set before a stage is shown, since the guest-count page is built from *deps_.theme.
  if (!deps_.theme) deps_.theme = &getThemeData(QStringLiteral("modern"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The order matters: showStage picks its page by _stage, which resetState sets, and the flow
  // starts after the loading page is in place.
  resetState();
  showStage();
  scheduleStart();
}

// Clears the customer display when the screen goes away in the middle of an order.
OrderEntryScreen::~OrderEntryScreen() { _stopCustDisp(); }

void OrderEntryScreen::resetState() {
  _stage = _EntryStage::loading;
  // Holds until _startFlow resolves the kind; an entry on an existing order never gets that far
  // and keeps it.
  _kind = "togo";
  _payload.reset();
  _customer.reset();
  flags_ = {};
  _guestAdults = _guestKids = 0;
  _tableId.reset();
  _roomId.reset();
  _serverId.reset();
  _orderUuid.reset();
  _error.reset();
  _initialEvent = initialEventOf(inputs_.extra);
  // _decodePayload
  order_entry::DecodedPayload decoded = order_entry::_decodePayload(inputs_.payload, inputs_.kind);
  // The payload serves later as a source of the kind and the overrides; the customer fills in the
  // customer page.
  _payload = std::move(decoded.payload);
  _customer = std::move(decoded.customer);
}

// Setting equal inputs again leaves a running entry alone, with its stage and answers. Otherwise
// the entry begins anew, as if just opened.
void OrderEntryScreen::setInputs(OrderEntryInputs inputs) {
  const bool same = inputs.orderId == inputs_.orderId && inputs.kind == inputs_.kind &&
                    inputs.payload == inputs_.payload && inputs.extra == inputs_.extra;
  inputs_ = std::move(inputs);
  if (same) return;
  _stopCustDisp();
  // Raised before the reset, so a coroutine still waiting for a PIN or a picker finds another
  // number when it resumes and leaves the new answers alone.
  ++flowGen_;
  resetState();
  showStage();
  scheduleStart();
}

// The zero timer lets the constructor or setInputs return before the flow runs. If the inputs
// change twice before the event loop turns, two timers are queued, and the first finds flowGen_
// moved on and does nothing. With this as context, the timer is dropped when the screen is
// destroyed.
void OrderEntryScreen::scheduleStart() {
  const int gen = flowGen_;
  QTimer::singleShot(0, this, [this, gen] {
    if (gen == flowGen_) runDetached(_startFlow());
  });
}

const Json& OrderEntryScreen::docData(const std::string& key) const { return entryDocumentData(*deps_.store, key); }

// The new page is in place before stageChanged goes out, so a listener already sees the view of
// that stage.
void OrderEntryScreen::setStage(_EntryStage stage) {
  _stage = stage;
  showStage();
  emit stageChanged();
}

QCoro::Task<std::optional<QString>> OrderEntryScreen::serverPin() {
  if (deps_.serverPad) co_return co_await deps_.serverPad();
  // The whole document is needed and not just its data, because the matchers for typed codes and
  // for cards are built from it.
  const Json& users = entryDocument(*deps_.store, "users");
  PinPadAccess access;
  access.usersData = at(users, "data");
  access.codeMatch = cachedStoreMatcher(users, false);
  access.cardMatch = cachedStoreMatcher(users, true);
  access.texts = l10n::localizationsForCode(deps_.store->locale());
  co_return co_await showServerPinDialog(this, std::move(access));
}

QCoro::Task<> OrderEntryScreen::_startFlow() {
  QPointer<OrderEntryScreen> self(this);
  const int gen = flowGen_;
  // self is tested first: once the screen is destroyed, flowGen_ must not be read. The same check
  // stands after the waits in the other steps of the flow.
  auto gone = [&] { return !self || gen != flowGen_; };
  if (gone()) co_return;
  try {
    // Empty text when the store has no current server; the table step takes that as a reason to
    // ask for one.
    _serverId = deps_.store->server().value_or(QString()).toStdString();
    if (!isNewOrder(inputs_.orderId)) {
      // Set before the stage changes, since readyView needs the id to show the order.
      _orderUuid = inputs_.orderId.toStdString();
      setStage(_EntryStage::ready);
      _startCustDisp(*_orderUuid);
      co_return;
    }
    _kind = order_entry::_resolveKind(inputs_.kind, _payload);
    // Has a catch of its own, so switches that cannot be read count as off and the entry goes on
    // without table or guest stages instead of ending in the error stage.
    try {
      order_entry::_hydrateWorkflowFlags(docData("workflow"), _kind, flags_);
    } catch (const std::exception&) {
      flags_ = {};
    }
    const Json& workflow = docData("workflow");
    // Delivery always asks for the customer, pickup only when "prompt_cust_info" is on.
    if (_kind == "delivery" || (_kind == "pickup" && order_entry::flagOn(workflow, "prompt_cust_info"))) {
      // "no_auth" outweighs "auth_delivery": with both on no PIN is asked. Pickup gets no PIN here
      // either way.
      if (_kind == "delivery" && !order_entry::flagOn(workflow, "no_auth") &&
          order_entry::flagOn(workflow, "auth_delivery")) {
        const std::optional<QString> server = co_await serverPin();
        if (gone()) co_return;
        // Without a server from the PIN pad the whole entry is left, as there is no earlier stage
        // to return to.
        if (!server) {
          _exitFlow();
          co_return;
        }
        _serverId = server->toStdString();
      }
      if (!gone()) setStage(_EntryStage::customerInfo);
      co_return;
    }
    // To-go orders, and pickups that need no customer, have nothing left to ask.
    if (_kind != "dinein") {
      co_await _createOrder();
      co_return;
    }
    // Table comes before guests. With both switches on, the guest stage is opened by the table
    // handler once a table is chosen.
    if (flags_.useTable)
      setStage(_EntryStage::tableSelect);
    else if (flags_.askGuestCount)
      setStage(_EntryStage::guestCount);
    else
      co_await _createOrder();
  } catch (const std::exception& e) {
    // A replaced flow must not put its error on the page of the new one.
    if (gone()) co_return;
    _error = QStringLiteral("Failed to start order flow: %1").arg(QString::fromUtf8(e.what()));
    setStage(_EntryStage::error);
  }
}

// Collects the answers so far; one never given goes in as empty text or zero. guestStageOn travels
// separately, because zero counts alone do not tell whether the stage was part of this entry.
Json OrderEntryScreen::_buildOverrides(const std::string& kind) const {
  order_entry::OverrideInputs in;
  in.kind = kind;
  in.payload = _payload;
  in.adults = _guestAdults;
  in.kids = _guestKids;
  in.guestStageOn = flags_.askGuestCount;
  in.tableId = _tableId.value_or("");
  in.roomId = _roomId.value_or("");
  in.serverId = _serverId.value_or("");
  in.customer = _customer;
  return order_entry::_buildOverrides(in, docData("fees"), docData("users"), docData("house"));
}

QCoro::Task<> OrderEntryScreen::_createOrder() {
  QPointer<OrderEntryScreen> self(this);
  const int gen = flowGen_;
  auto gone = [&] { return !self || gen != flowGen_; };
  const Json* workflow = &docData("workflow");
  // The permission check applies only when the workflow puts positions to use and the store has a
  // current server. It looks at that server, not at _serverId, which may come from a PIN.
  if (auth_utils::isAuthUsePosition(workflow->is_object() ? workflow : nullptr)) {
    const QString server = deps_.store->server().value_or(QString());
    if (!server.isEmpty()) {
      bool allowed = false;
      try {
        allowed = canCreateTickets(docData("users"), server);
      } catch (const std::exception& e) {
        // A check that cannot be made refuses: nobody gets tickets by a broken document.
        loge(kOrderEntryScreenTag, QStringLiteral("can_ticket check failed"), QString::fromUtf8(e.what()));
      }
      if (!allowed) {
        _error = QStringLiteral("You do not have permission to create tickets.");
        setStage(_EntryStage::error);
        co_return;
      }
    }
  }
  _error.reset();
  setStage(_EntryStage::creating);
  // Remembers an order that exists but has no number yet. It is filled after createOrder and
  // emptied after ensureDailySeq, so if it still holds an id below, the failure came from the
  // number step.
  std::string made;
  // The message is carried out of the handler because C++ does not allow co_await inside a catch
  // block, and the clean-up below has to wait.
  std::optional<QString> failure;
  try {
    // Inside the try because a payload whose "data" or "order" is no map throws here, and that
    // should end in the error stage.
    Json overrides = _buildOverrides(_kind);
    const Json order =
        co_await deps_.orders->createOrder(deps_.store->storeId().toStdString(), std::move(overrides), _kind);
    const std::string uuid = textOf(at(order, "uuid"));
    made = uuid;
    // A number the backend cannot give now is given on the order's first save instead.
    if (flags_.autoNewOrder && !uuid.empty()) (void)co_await deps_.orders->ensureDailySeq(uuid);
    // Emptied before the checks that follow, so that an order with its number settled is not
    // discarded for a later failure.
    made.clear();
    if (gone()) co_return;
    if (uuid.empty()) {
      _error = QStringLiteral("Create failed: missing order id");
      setStage(_EntryStage::error);
      co_return;
    }
    // Must precede the ready stage: without an id readyView shows just a spinner.
    _orderUuid = uuid;
    setStage(_EntryStage::ready);
    _startCustDisp(uuid);
    navigateToOrder(uuid);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure) co_return;
  // Made, but its number failed (the backend out of reach): the order is still empty,
  // and a Retry would make another one beside it, on the same table.
  if (!made.empty()) {
    try {
      co_await deps_.orders->discardLocalOrder(made);
    } catch (const std::exception& e) {
      logw(kOrderEntryScreenTag, QStringLiteral("dropping the unnumbered order failed"), QString::fromUtf8(e.what()));
    }
  }
  if (gone()) co_return;
  _error = QStringLiteral("Create failed: %1").arg(*failure);
  setStage(_EntryStage::error);
}

void OrderEntryScreen::navigateToOrder(const std::string& id) {
  if (deps_.go) deps_.go(R::store(inputs_.storeId) + QStringLiteral("/orders/") + orderEntryScreenQ(id), QVariant());
}

// One choice runs at a time: further taps are ignored while a PIN pad or the picker is open. The
// ids come by value because a coroutine that waits cannot rely on the signal's references.
QCoro::Task<> OrderEntryScreen::_onTableSelected(QString tableId, QString roomId) {
  if (_tableBusy) co_return;
  _tableBusy = true;
  QPointer<OrderEntryScreen> self(this);
  try {
    co_await _onTableSelectedInner(std::move(tableId), std::move(roomId));
  } catch (const std::exception& e) {
    logw(kOrderEntryScreenTag, QStringLiteral("table choice failed"), QString::fromUtf8(e.what()));
  }
  // Reached after a failure too, since the handler above swallows it; otherwise one failed choice
  // would block the table page for good.
  if (self) _tableBusy = false;
}

QCoro::Task<> OrderEntryScreen::_onTableSelectedInner(QString tableId, QString roomId) {
  QPointer<OrderEntryScreen> self(this);
  const int gen = flowGen_;
  auto gone = [&] { return !self || gen != flowGen_; };
  // Copies, because the pointers lead into the live orders, which can change while the PIN pad or
  // picker is open.
  std::vector<Json> open;
  for (const Json* o : order_entry::openOrdersOnTable(deps_.orders->todayLiveOrders(), tableId.toStdString()))
    open.push_back(*o);
  // The server is looked for in steps: one already known, then the pinned one if the switch is on
  // and that employee may take dine-in orders, then the PIN pad.
  if (_serverId.value_or("").empty()) {
    const std::optional<QString> pinned = deps_.store->pinnedServer();
    if (flags_.tryPinnedUserForTable && pinned && !pinned->isEmpty() &&
        auth_utils::isAuthorizedEmployee(docData("users"), *pinned, QStringLiteral("dinein")))
      _serverId = pinned->toStdString();
    if (_serverId.value_or("").empty()) {
      const std::optional<QString> server = co_await serverPin();
      // Giving up at the PIN pad leaves the table page as it was, ready for another tap.
      if (gone() || !server || server->isEmpty()) co_return;
      _serverId = server->toStdString();
    }
  }
  // A single open order is opened without a question; the picker, and with it a new order on an
  // occupied table, needs two or more.
  if (open.size() == 1) {
    navigateToOrder(floor_plan::orderIdOf(open.front()));
    co_return;
  }
  if (open.size() >= 2) {
    const std::optional<std::string> choice = co_await _showOrderPickerDialog(open);
    if (gone() || !choice) co_return;
    // Any other choice is an order's id. "_new_" falls through to the creation below.
    if (*choice != "_new_") {
      navigateToOrder(*choice);
      co_return;
    }
  }
  // Stored only now, so a cancelled PIN or picker leaves no table behind in the answers.
  _tableId = tableId.toStdString();
  _roomId = roomId.toStdString();
  // The last room only chooses which room opens first next time; a failed write costs that.
  runDetached([](StoreContext* store, QString room) -> QCoro::Task<void> { (void)co_await store->setLastRoomId(room); }(
                                                        deps_.store, roomId));
  if (flags_.askGuestCount)
    setStage(_EntryStage::guestCount);
  else
    runDetached(_createOrder());  // the table step ends here; the creation goes on
}

QCoro::Task<std::optional<std::string>> OrderEntryScreen::_showOrderPickerDialog(std::vector<Json> orders) {
  if (deps_.orderPicker) co_return co_await deps_.orderPicker(std::move(orders));
  // The dialog deletes itself on closing and may also go with its parent window, hence the guarded
  // pointer.
  QPointer<QDialog> dialog = new QDialog(window());
  dialog->setWindowTitle(QStringLiteral("Select Order"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(dialog);
  auto* title = new QLabel(QStringLiteral("Select Order"));
  setThemeRole(title, theme_role::kTitleMedium);
  layout->addWidget(title);
  auto* grid = new QGridLayout;
  // Shared with the tap handlers and read after the dialog may be gone. It stays empty on Cancel,
  // which the caller takes as no choice.
  auto chosen = std::make_shared<std::optional<std::string>>();
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const RecallTileData data = order_entry::_tileDataFromOrder(orders[i]);
    auto* tile = new RecallOrderTile(data, QColor::fromRgba(orderKindColor(data.kind)));
    tile->setSelected(false);
    const std::string id = data.order_id;
    QDialog* d = dialog.data();
    tile->setOnTap([chosen, id, d] {
      *chosen = id;
      d->accept();
    });
    // Two tiles to a row: the third order, i = 2, lands in row 1, column 0.
    grid->addWidget(tile, int(i / 2), int(i % 2));
  }
  layout->addLayout(grid);
  auto* fresh = new QPushButton(QStringLiteral("+  New Order"));
  setThemeRole(fresh, theme_role::kFilledButton);
  connect(fresh, &QPushButton::clicked, dialog.data(), [chosen, d = dialog.data()] {
    *chosen = "_new_";
    d->accept();
  });
  layout->addWidget(fresh);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
  layout->addWidget(cancel, 0, Qt::AlignRight);
  // The wait ends when the picker closes or goes with its window unclosed.
  DialogRunEnd end;
  connect(dialog.data(), &QDialog::finished, &end, &DialogRunEnd::fire);
  connect(dialog.data(), &QObject::destroyed, &end, &DialogRunEnd::fire);
  dialog->open();
  // Both signals are connected before the dialog opens, and fired is tested first: if the end has
  // already come, waiting for done would have nothing left to wake it.
  if (!end.fired) co_await qCoro(&end, &DialogRunEnd::done);
  co_return *chosen;
}

void OrderEntryScreen::_onGuestCountNext(int adults, int kids) {
  // Kept in the screen as well as passed on, so a guest page built again after a failure opens
  // with the same counts.
  _guestAdults = adults;
  _guestKids = kids;
  runDetached(_createOrder());
}

void OrderEntryScreen::_onCustomerInfoDone(const DeliveryCustomerInfo& customer) {
  _customer = customer;
  // The kind on the submitted customer replaces the one the entry began with, so it decides both
  // the overrides and the order made.
  _kind = customer.kind;
  runDetached(_createOrder());
}

void OrderEntryScreen::_exitFlow() {
  _stopCustDisp();
  // Opened over recall or from a call, the entry returns there; otherwise to the store.
  if (deps_.back && deps_.back()) return;
  if (deps_.go) deps_.go(R::store(inputs_.storeId), QVariant());
}

// Calling it again for the order already shown does nothing; another order first ends the old
// display. The display is an extra: if the helper cannot be made, the entry carries on without it.
void OrderEntryScreen::_startCustDisp(const std::string& orderId) {
  if (!deps_.messages) return;
  if (_custDisp && _custDispOrderId == orderId) return;
  _stopCustDisp();
  try {
    _custDisp = CustDispHelper::fromContext(*deps_.store, *deps_.messages);
  } catch (const std::exception&) {
    _custDisp.reset();
  }
  if (!_custDisp) return;
  _custDispOrderId = orderId;
  _broadcastOrderSnapshot(orderId);
  // The signal is handled without regard to which order changed, so each change sends the shown
  // order's current snapshot again.
  _custDispListener = connect(deps_.orders, &OrderSession::ordersChanged, this, [this] {
    if (_custDispOrderId) _broadcastOrderSnapshot(*_custDispOrderId);
  });
}

void OrderEntryScreen::_broadcastOrderSnapshot(const std::string& orderId) {
  if (!_custDisp) return;
  // An order that is not found is sent as a null document.
  std::optional<Json> snapshot = deps_.orders->snapshot(orderId);
  runDetached(
      _custDisp->setDisplay(orderEntryScreenQ(orderId), QStringLiteral("order"), snapshot ? *snapshot : Json()));
}

void OrderEntryScreen::_stopCustDisp() {
  // Disconnected before the clear message, so that no later order change sends another snapshot
  // after it. Repeated calls are harmless, as the second finds no helper.
  if (_custDispListener) disconnect(_custDispListener);
  _custDispListener = {};
  if (_custDisp) {
    // The helper goes with the screen; the clear message is sent from a copy of it.
    auto helper = std::shared_ptr<CustDispHelper>(std::move(_custDisp));
    // The helper is passed as a parameter and not captured: a coroutine keeps its parameters alive
    // while it waits, but a capture would die with the temporary lambda.
    runDetached([](std::shared_ptr<CustDispHelper> h) -> QCoro::Task<void> { co_await h->clearDisplay(); }(helper));
  }
  _custDisp.reset();
  _custDispOrderId.reset();
}

QWidget* OrderEntryScreen::progressView(const QString& title) {
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  auto* bar = new AppBar(title, false, page);
  bar->showBackButton();
  connect(bar, &AppBar::backRequested, this, &OrderEntryScreen::_exitFlow);
  l->addWidget(bar);
  l->addStretch();
  auto* spinner = new QProgressBar;
  // A range of 0 to 0 makes the bar show activity without a percentage.
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(240);
  l->addWidget(spinner, 0, Qt::AlignCenter);
  l->addStretch();
  return page;
}

QWidget* OrderEntryScreen::readyView() {
  if (!_orderUuid) {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    l->addWidget(spinner, 0, Qt::AlignCenter);
    return page;
  }
  // With a host for the order page the summary below is not built, and the initial event goes
  // along to that page.
  if (deps_.orderPage) return deps_.orderPage(orderEntryScreenQ(*_orderUuid), _initialEvent);
  // Until the order page hosts the order, the screen names it and leads back.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("orderReadySummary"));
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  const std::optional<Json> order = deps_.orders->snapshot(*_orderUuid);
  // An empty or "0" number means none was given yet, so the title is plain "Order"; with 7 it
  // reads "Order #7".
  const std::string seq = order ? textOf(at(*order, "daily_seq")) : std::string();
  auto* bar = new AppBar(
      seq.empty() || seq == "0" ? QStringLiteral("Order") : QStringLiteral("Order #%1").arg(orderEntryScreenQ(seq)),
      false, page);
  bar->showBackButton();
  connect(bar, &AppBar::backRequested, this, &OrderEntryScreen::_exitFlow);
  l->addWidget(bar);
  l->addStretch();
  QStringList lines;
  if (!order) {
    lines << QStringLiteral("Order %1 is not on this station.").arg(orderEntryScreenQ(*_orderUuid));
  } else {
    const std::string kind = textOf(at(*order, "kind"));
    lines << QStringLiteral("%1 order is open").arg(DeliveryCustomerInfoPage::_getKindLabel(kind));
    const std::string table = textOf(at(*order, "table_name"));
    if (!table.empty()) lines << tableLabel(orderEntryScreenQ(table));
    const Json& guests = at(*order, "guest_count");
    // Tested for an integer before it is read as one; zero guests get no line.
    if (guests.is_number_integer() && guests.get<int>() > 0)
      lines << QStringLiteral("%1 guests").arg(guests.get<int>());
    const Json& customer = at(at(*order, "data"), "customer");
    const std::string name = textOf(at(customer, "name")), phone = textOf(at(customer, "phone"));
    // The dot stands only between two present parts: "Kim · 555" with both, "Kim" or "555" with
    // one.
    if (!name.empty() || !phone.empty())
      lines << orderEntryScreenQ(name + (name.empty() || phone.empty() ? "" : " · ") + phone);
  }
  for (const QString& line : lines) {
    auto* label = new QLabel(line);
    label->setAlignment(Qt::AlignCenter);
    setThemeRole(label, lines.first() == line ? theme_role::kHeadlineSmall : theme_role::kBodyMedium);
    l->addWidget(label);
  }
  auto* home = new QPushButton(QStringLiteral("Back to store"));
  home->setObjectName(QStringLiteral("backToStore"));
  setThemeRole(home, theme_role::kFilledButton);
  connect(home, &QPushButton::clicked, this, &OrderEntryScreen::_exitFlow);
  l->addSpacing(16);
  l->addWidget(home, 0, Qt::AlignCenter);
  l->addStretch();
  return page;
}

// Builds the page for _stage anew on each call, then exchanges it for the old one. What a page
// must remember therefore has to live in the screen's own members, from which it is filled again.
void OrderEntryScreen::showStage() {
  QWidget* next = nullptr;
  std::shared_ptr<const AppBarActions> actions = deps_.actions;
  switch (_stage) {
    case _EntryStage::loading:
    case _EntryStage::creating:
      next = progressView(QString());
      break;
    case _EntryStage::customerInfo: {
      DeliveryCustomerInfo info = _customer.value_or(DeliveryCustomerInfo{});
      // A known customer keeps its own kind; a blank one takes the kind of the entry.
      if (!_customer) info.kind = _kind;
      DeliveryCustomerInfoPage::Deps d;
      d.store = deps_.store;
      d.orders = deps_.orders;
      d.lookup = deps_.lookup;
      d.snacks = deps_.snacks;
      d.theme = deps_.theme;
      d.actions = actions;
      // Evaluated when the page asks, so it goes by the settings and server of that moment.
      // Without positions in use, or without a current server, it allows.
      d.canTicket = [this] {
        const Json* workflow = &docData("workflow");
        if (!auth_utils::isAuthUsePosition(workflow->is_object() ? workflow : nullptr)) return true;
        const QString server = deps_.store->server().value_or(QString());
        return server.isEmpty() || canCreateTickets(docData("users"), server);
      };
      DeliveryCustomerInfoPage::Callbacks c;
      c.onBack = [this] { _exitFlow(); };
      c.onSubmit = [this](DeliveryCustomerInfo customer) { _onCustomerInfoDone(customer); };
      // Here the page hands over an order that already has an id, so _createOrder is passed by and
      // the screen goes directly to ready.
      c.onOrderCreated = [this](QString id) {
        _orderUuid = id.toStdString();
        setStage(_EntryStage::ready);
        _startCustDisp(*_orderUuid);
      };
      next = new DeliveryCustomerInfoPage(std::move(d), info, std::move(c));
      break;
    }
    case _EntryStage::guestCount: {
      auto* page = new GuestCountPage(_guestAdults, _guestKids, *deps_.theme, actions);
      // Back leads to the table stage only if that stage is part of this entry; otherwise there is
      // nothing before the guest count.
      connect(page, &GuestCountPage::backRequested, this, [this] {
        if (flags_.useTable)
          setStage(_EntryStage::tableSelect);
        else
          _exitFlow();
      });
      connect(page, &GuestCountPage::nextRequested, this, &OrderEntryScreen::_onGuestCountNext);
      connect(page, &GuestCountPage::skipRequested, this, [this] { runDetached(_createOrder()); });
      next = page;
      break;
    }
    case _EntryStage::tableSelect: {
      TableSelectPage::Deps d;
      d.orders = deps_.orders;
      d.store = deps_.store;
      d.theme = deps_.theme;
      d.actions = actions;
      d.haptic = deps_.haptic;
      // The room used last is the one offered first.
      auto* page = new TableSelectPage(std::move(d), deps_.store->lastRoomId());
      connect(page, &TableSelectPage::backRequested, this, &OrderEntryScreen::_exitFlow);
      connect(page, &TableSelectPage::tableSelected, this,
              [this](const QString& table, const QString& room) { runDetached(_onTableSelected(table, room)); });
      next = page;
      break;
    }
    case _EntryStage::ready:
      next = readyView();
      break;
    case _EntryStage::error: {
      auto* page = new QWidget;
      page->setObjectName(QStringLiteral("entryError"));
      auto* l = new QVBoxLayout(page);
      l->setContentsMargins(0, 0, 0, 0);
      auto* bar = new AppBar(QStringLiteral("Order"), false, page);
      bar->showBackButton();
      connect(bar, &AppBar::backRequested, this, &OrderEntryScreen::_exitFlow);
      l->addWidget(bar);
      l->addStretch();
      auto* text = new QLabel(_error.value_or(QStringLiteral("Unknown error")));
      text->setObjectName(QStringLiteral("entryErrorText"));
      text->setAlignment(Qt::AlignCenter);
      text->setWordWrap(true);
      l->addWidget(text);
      auto* retry = new QPushButton(QStringLiteral("\u21BB Retry"));
      retry->setObjectName(QStringLiteral("entryRetry"));
      // Starts the flow from the beginning but without resetState, so a customer or guest counts
      // already entered fill their page again.
      connect(retry, &QPushButton::clicked, this, [this] {
        _error.reset();
        setStage(_EntryStage::loading);
        runDetached(_startFlow());
      });
      l->addWidget(retry, 0, Qt::AlignCenter);
      l->addStretch();
      next = page;
      break;
    }
  }
  if (view_) {
    layout()->removeWidget(view_);
    // Deleted later and not at once, because this often runs inside a signal of the old page, such
    // as the click on Retry, whose sender must outlive its own handler.
    view_->deleteLater();
  }
  view_ = next;
  layout()->addWidget(view_);
}

}  // namespace kestrio
