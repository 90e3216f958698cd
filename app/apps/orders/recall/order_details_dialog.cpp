/*
 * Shows one order in a dialog, with its ticket beside or above an information panel, and runs
 * printing, payment voids and the closing of the order from there. The constructor lays out the
 * fixed parts once, while redraw() replaces the information panel after a session change, a ticket
 * choice or a payment choice. Order data is read again from the order session at such times, with
 * the facts handed in at opening as fallback. selectedIdx_ and selectedPayment_ carry the choice
 * between rebuilds. The actions are coroutines started detached, so they check a QPointer before
 * touching the dialog after a wait.
 */
#include "app/apps/orders/recall/order_details_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/apps/orders/recall/order_ticket_pane.h"
#include "app/apps/orders/recall/recall_controls.h"
#include "app/apps/orders/recall/recall_rules.h"
#include "app/apps/orders/recall/ticket_action_buttons.h"
#include "app/apps/payments/views/payment_records_view.h"

#include <QShortcut>
#include "app/apps/payments/views/payment_void_helper.h"
#include "app/apps/payments/views/payment_voids.h"
#include "app/router/detached_task.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/orders/order_session.h"
#include "app/widgets/pinpad_auth.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Width of the caller's window, in pixels, from which the ticket and the information stand side by
// side; at 599 they are stacked.
constexpr int kWide = 600;

QString orderDetailsDialogQ(const std::string& s) { return QString::fromStdString(s); }

// One-pixel separator, horizontal unless `vertical` is set. Just the thickness is fixed, so the
// layout stretches the other direction.
QFrame* divider(QWidget* parent, bool vertical = false) {
  auto* line = new QFrame(parent);
  if (vertical)
    line->setFixedWidth(1);
  else
    line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: #e0e0e0;"));
  return line;
}

// Plain text is forced because QLabel otherwise guesses the format, and a customer name or address
// holding something like "<b>" would be rendered as markup instead of shown as typed.
QLabel* text(const QString& t, QWidget* parent, const QString& style = {}) {
  auto* l = new QLabel(t, parent);
  l->setTextFormat(Qt::PlainText);
  if (!style.isEmpty()) l->setStyleSheet(style);
  return l;
}

// Turns a print result into the sentence for the user. `okText` is used on success alone; a
// missing printer has its own fixed wording, and other failures put the result's message in place
// of "{}".
QString printMessage(const PrintResult& result, const QString& okText, const l10n::AppLocalizations& texts) {
  if (result) return okText;
  if (result.outcome() == PrintOutcome::noPrinter) return texts.text(QStringLiteral("recall_details_no_printer"));
  return texts.text(QStringLiteral("recall_details_print_failed"))
      .replace(QStringLiteral("{}"), orderDetailsDialogQ(result.message()));
}

}  // namespace

// Gives the shared views, which produce English labels, a translator for this dialog's language.
// The lookup is exact and case-sensitive: "Cash" is a label and "CASH" a payment method, each with
// its own key. A label changed elsewhere without its entry here no longer matches and goes to the
// void wording instead.
std::function<QString(const QString&)> recallWording(const l10n::AppLocalizations& texts) {
  static const QHash<QString, QString> kKeys = {
      {QStringLiteral("Created"), QStringLiteral("recall_details_created")},
      {QStringLiteral("Kitchen"), QStringLiteral("recall_details_kitchen")},
      {QStringLiteral("Receipt"), QStringLiteral("recall_details_receipt")},
      {QStringLiteral("Closed"), QStringLiteral("recall_details_closed")},
      {QStringLiteral("Total"), QStringLiteral("recall_details_total")},
      {QStringLiteral("Balance"), QStringLiteral("recall_details_balance")},
      {QStringLiteral("Cash"), QStringLiteral("recall_details_cash")},
      {QStringLiteral("Credit"), QStringLiteral("recall_details_credit")},
      {QStringLiteral("House"), QStringLiteral("recall_details_house")},
      {QStringLiteral("Gift Card"), QStringLiteral("recall_details_gift_card")},
      {QStringLiteral("Online"), QStringLiteral("recall_details_online")},
      {QStringLiteral("Amount"), QStringLiteral("recall_details_amount")},
      {QStringLiteral("Tip"), QStringLiteral("recall_details_tip")},
      {QStringLiteral("Card #"), QStringLiteral("recall_details_card_no")},
      {QStringLiteral("Tip adjust"), QStringLiteral("recall_details_tip_adjust")},
      {QStringLiteral("Void"), QStringLiteral("recall_details_void")},
      {QStringLiteral("Ref #"), QStringLiteral("recall_details_ref_no")},
      {QStringLiteral("Entry"), QStringLiteral("recall_details_entry")},
      {QStringLiteral("Cashier"), QStringLiteral("recall_details_cashier")},
      {QStringLiteral("Date"), QStringLiteral("recall_details_date")},
      {QStringLiteral("Msg."), QStringLiteral("recall_details_msg")},
      {QStringLiteral("Void by"), QStringLiteral("recall_details_void_by")},
      {QStringLiteral("Void at"), QStringLiteral("recall_details_void_at")},
      {QStringLiteral("unknown"), QStringLiteral("recall_details_unknown")},
      {QStringLiteral("{} unknown"), QStringLiteral("recall_details_amount_unknown")},
      {QStringLiteral("cd applied {}"), QStringLiteral("recall_details_cd_applied")},
      {QStringLiteral("Not Charged"), QStringLiteral("recall_details_not_charged")},
      {QStringLiteral("Print"), QStringLiteral("recall_details_print")},
      {QStringLiteral("CASH"), QStringLiteral("recall_details_method_cash")},
      {QStringLiteral("CREDIT"), QStringLiteral("recall_details_method_credit")},
      {QStringLiteral("GIFTCARD"), QStringLiteral("recall_details_method_giftcard")},
      {QStringLiteral("HOUSE"), QStringLiteral("recall_details_method_house")},
      {QStringLiteral("ONLINE"), QStringLiteral("recall_details_method_online")},
      {QStringLiteral("SALE"), QStringLiteral("recall_details_action_sale")},
      {QStringLiteral("VOID"), QStringLiteral("recall_details_action_void")},
      // What a payment's void says when it ends.
      {QStringLiteral("This payment is already being voided"), QStringLiteral("payment_void_in_progress")},
      {QStringLiteral("Payment voided"), QStringLiteral("payment_void_voided")},
      {QStringLiteral("Cannot void: Gift card number not found"), QStringLiteral("payment_void_no_card_number")},
      {QStringLiteral("Failed to credit gift card: gift cards are not available"),
       QStringLiteral("payment_void_no_gift_cards")},
      {QStringLiteral("Failed to credit gift card: {}"), QStringLiteral("payment_void_credit_failed")},
      {QStringLiteral("Gift card payment voided"), QStringLiteral("payment_void_gift_card_voided")},
      {QStringLiteral("Marked not charged"), QStringLiteral("payment_void_marked_not_charged")},
      {QStringLiteral("Credit card transaction voided"), QStringLiteral("payment_void_card_voided")},
      {QStringLiteral("Online payments cannot be voided on this screen"),
       QStringLiteral("payment_void_online_not_here")},
      {QStringLiteral("Confirm Void"), QStringLiteral("payment_void_confirm_title")},
      {QStringLiteral("Are you sure you want to void this {} payment of ${}?"),
       QStringLiteral("payment_void_confirm_plain")},
      // Beside Void, which some languages word as their Cancel: the way back says going back.
      {QStringLiteral("Cancel"), QStringLiteral("payment_void_confirm_cancel")}};
  // The rest of a void's questions and messages.
  const auto voids = payment_voids::voidWording(texts);
  // `texts` and `voids` are captured by value, so the returned function may outlive this call and
  // the dialog. The key table is static and needs no capture.
  return [texts, voids](const QString& english) {
    const auto key = kKeys.constFind(english);
    return key == kKeys.constEnd() ? voids(english) : texts.text(*key);
  };
}

QPushButton* recallPrintButton(QWidget* parent, const QString& label);

// Builds the parts that stay for the dialog's lifetime; the information panel comes from redraw()
// at the end. `caller` may be null, which affects size and palette, and without a `frame` close()
// has nothing to end.
OrderDetailsDialog::OrderDetailsDialog(const RecallEnv& env, QWidget* caller, Json facts, RecallTileData tile,
                                       bool showActionButtons, OrderDialogFrame* frame, QWidget* parent)
    : QWidget(parent),
      env_(env),
      caller_(caller),
      facts_(std::move(facts)),
      tile_(std::move(tile)),
      showActionButtons_(showActionButtons),
      frame_(frame) {
  setObjectName(QStringLiteral("orderDetailsDialog"));
  // With no caller there is no window to measure, so the wide layout is taken.
  const bool wide = !caller || caller->window()->width() >= kWide;
  const TicketViewEnv tickets = env_.page.tickets();

  auto* ticketColumn = new QWidget(this);
  auto* left = new QVBoxLayout(ticketColumn);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  // The pane starts on -1, the whole order. A chosen payment belongs to the ticket that was shown
  // before, so it is dropped before the panel is rebuilt for the new index.
  auto* pane = new OrderTicketPane(tickets, tile_.order_id, -1, [this](int idx) {
    selectedIdx_ = idx;
    selectedPayment_.reset();
    redraw();
  }, ticketColumn);
  left->addWidget(pane, 1);
  left->addWidget(divider(ticketColumn));
  if (showActionButtons_) {
    TicketActionOptions options;
    // The callback is handed over to the buttons and may run when the dialog is already gone,
    // hence the guarded pointer rather than `this`.
    QPointer<OrderDetailsDialog> self(this);
    options.onBeforeNavigate = [self] {
      if (self) self->close();
    };
    options.pageContext = caller_;
    left->addWidget(new TicketActionButtons(env_, tile_.order_id, options, ticketColumn));
  } else {
    // Without the action buttons the ticket still needs a way to be printed, so a single print
    // button takes their place.
    auto* print = recallPrintButton(ticketColumn, said("recall_details_print_ticket"));
    connect(print, &QPushButton::clicked, this, [this] { runDetached(_printTicket()); });
    left->addWidget(print);
  }

  auto* closeButton = new QToolButton(this);
  closeButton->setText(QStringLiteral("✕"));
  closeButton->setToolTip(said("recall_details_close"));
  closeButton->setObjectName(QStringLiteral("detailsClose"));
  connect(closeButton, &QToolButton::clicked, this, [this] { close(); });

  auto* infoScroll = new QScrollArea(this);
  infoScroll->setFrameShape(QFrame::NoFrame);
  infoScroll->setWidgetResizable(true);
  infoScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent because setWidget() below makes the scroll area its owner.
  auto* infoHost = new QWidget;
  infoHolder_ = new QVBoxLayout(infoHost);
  infoHolder_->setContentsMargins(16, 0, 16, 16);
  infoScroll->setWidget(infoHost);

  if (wide) {
    // The station's window holds it whole, its close button included (1024 x 768).
    const QSize room = caller ? caller->window()->size() : QSize(1040, 740);
    // The card is capped by the design size and by the window. In a 1024 x 768 window the width is
    // min(1038, 990) = 990 and the height min(660, 691 - 8) = 660; a window 600 high gives
    // min(660, 540 - 8) = 532.
    setFixedSize(std::min(1040 - 2, room.width() - 34), std::min(660, static_cast<int>(room.height() * 0.9) - 8));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    ticketColumn->setFixedWidth(330);
    row->addWidget(ticketColumn);
    row->addWidget(divider(this, true));
    auto* right = new QVBoxLayout;
    right->addWidget(closeButton, 0, Qt::AlignRight);
    right->addWidget(infoScroll, 1);
    row->addLayout(right, 1);
  } else {
    if (caller) setMinimumHeight(static_cast<int>(caller->window()->height() * 0.9) - 8);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(closeButton, 0, Qt::AlignRight);
    // The ticket gets a fixed height here so that the information below it, which has the stretch,
    // receives the remaining room.
    pane->setFixedHeight(360);
    column->addWidget(ticketColumn);
    column->addWidget(divider(this));
    column->addWidget(infoScroll, 1);
  }
  // Escape closes it wherever the focus is: the frame takes no focus of its own.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] { close(); });
  // Any change in the session rebuilds the panel, so an edit made by closeOrder() or by another
  // part of the program shows without further calls. Qt drops the connection when either object is
  // destroyed.
  if (env_.page.orders) connect(env_.page.orders, &BaseOrderSession::ordersChanged, this, &OrderDetailsDialog::redraw);
  // Has to come after infoHolder_ is created, since redraw() adds the new panel to it.
  redraw();
}

// The order as a whole (index -1), whatever ticket is selected. Empty when there is no order
// session or the session returns no snapshot.
std::optional<Json> OrderDetailsDialog::wholeOrder() const {
  return env_.page.orders ? env_.page.orders->snapshot(tile_.order_id, -1) : std::nullopt;
}

// The snapshot for the index chosen in the ticket pane. Payments, printing and the facts follow
// this one, while the timeline and the close button follow wholeOrder().
std::optional<Json> OrderDetailsDialog::selectedTicket() const {
  return env_.page.orders ? env_.page.orders->snapshot(tile_.order_id, selectedIdx_) : std::nullopt;
}

// Prefers the facts of the selected ticket. When the snapshot is missing or its "facts" is not an
// object, the facts given at opening are used, so the panel can still be filled.
Json OrderDetailsDialog::ticketFacts() const {
  const auto ticket = selectedTicket();
  if (ticket && ticket->contains("facts") && (*ticket)["facts"].is_object()) return (*ticket)["facts"];
  return facts_;
}

void OrderDetailsDialog::message(const QString& t) const { env_.page.snack(t); }

QString OrderDetailsDialog::said(const char* key) const {
  return env_.page.tickets().l10n().text(QString::fromLatin1(key));
}

// Replaces the whole information panel instead of updating it. It can be reached from a click
// inside that very panel, through selectPayment(), so the old widget must not be destroyed on the
// spot while its signal is still being handled.
void OrderDetailsDialog::redraw() {
  if (info_) {
    infoHolder_->removeWidget(info_);
    discardWidget(info_);
  }
  info_ = buildInformation();
  infoHolder_->addWidget(info_);
}

// Builds the panel from the current snapshots and returns it without a parent; redraw() puts it in
// the layout, which gives it one. Nothing in the panel keeps state of its own that has to survive
// a rebuild.
QWidget* OrderDetailsDialog::buildInformation() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("detailsInformation"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  const auto whole = wholeOrder();
  const auto ticket = selectedTicket();
  const Json facts = ticketFacts();
  // An empty object stands in for a missing order, so the key checks below work without a null
  // test at each place.
  const Json order = whole ? *whole : Json::object();
  // The environment's clock, when set, decides what "today" is for the timeline; the system date
  // is the fallback.
  const QDate today = env_.page.clock ? env_.page.clock().date() : QDate::currentDate();
  const QString muted = QStringLiteral("color: #757575; font-size: 9pt;");
  const auto wording = recallWording(env_.page.tickets().l10n());

  // Identity.
  auto* identity = new QHBoxLayout;
  identity->addWidget(text(orderDetailsDialogQ(recall::shortOrderId(tile_.order_id)), box,
                           QStringLiteral("font-weight: bold; font-family: monospace; font-size: 14pt;")));
  auto* copy = new QToolButton(box);
  copy->setText(QStringLiteral("⧉"));
  copy->setToolTip(said("recall_details_copy"));
  copy->setObjectName(QStringLiteral("copyOrderId"));
  // Copied into the handler by value, and always the full id, though the label above shows the
  // short form.
  const std::string id = tile_.order_id;
  connect(copy, &QToolButton::clicked, this, [this, id] {
    QApplication::clipboard()->setText(orderDetailsDialogQ(id));
    message(said("recall_details_order_id_copied"));
  });
  identity->addWidget(copy);
  identity->addStretch();
  const std::string build = recall::buildNoOf(facts, order);
  if (!build.empty()) identity->addWidget(text(QStringLiteral("v") + orderDetailsDialogQ(build), box, muted));
  col->addLayout(identity);

  // Delivery platform.
  if (order.contains("kh_order_id") && !order["kh_order_id"].is_null()) {
    const Json& kh = order["kh_order_id"];
    // The number shown is "kh_number" when present and not null, otherwise the id itself. `order`
    // is const, and operator[] on a const object requires the key to exist, so contains() must be
    // asked first.
    const Json& number = order.contains("kh_number") && !order["kh_number"].is_null() ? order["kh_number"] : kh;
    // Strings are taken as they are, because dump() would add quotes; other types go through
    // dump(), so the number 57 becomes "57".
    auto jsonText = [](const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
    auto* row = new QHBoxLayout;
    row->addWidget(text(QStringLiteral("KH #") + orderDetailsDialogQ(jsonText(number)), box,
                        QStringLiteral("font-family: monospace; font-size: 9pt;")));
    auto* khCopy = new QToolButton(box);
    khCopy->setText(QStringLiteral("⧉"));
    // The button copies the order id even where the label shows the separate number. The text is
    // taken by value since `order` ends with this function while the handler lives on.
    const std::string khText = jsonText(kh);
    connect(khCopy, &QToolButton::clicked, this, [this, khText] {
      QApplication::clipboard()->setText(orderDetailsDialogQ(khText));
      message(said("recall_details_kh_order_id_copied"));
    });
    row->addWidget(khCopy);
    row->addStretch();
    col->addLayout(row);
  }

  // Timeline.
  const QColor primary = ui::paletteOf(caller_ ? caller_.data() : this).primary;
  auto* steps = new QHBoxLayout;
  steps->setSpacing(4);
  const auto line = recall::timeline(order, facts, today, env_.page.tickets().l10n());
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A step counts as reached when it has a time. The bar before a step takes that step's colour:
    // with times on the first two of three steps, the first bar is in the primary colour and the
    // second is grey.
    const bool reached = !line[i].time.empty();
    if (i > 0) {
      auto* bar = new QFrame(box);
      bar->setFixedHeight(2);
      bar->setStyleSheet(QStringLiteral("background: %1;").arg(reached ? ui::css(primary) : "#bdbdbd"));
      steps->addWidget(bar, 1, Qt::AlignTop);
    }
    auto* step = new QVBoxLayout;
    step->setSpacing(2);
    auto* dot = new QFrame(box);
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 5px;").arg(reached ? ui::css(primary) : "#bdbdbd"));
    step->addWidget(dot, 0, Qt::AlignHCenter);
    step->addWidget(text(wording(orderDetailsDialogQ(line[i].label)), box,
                         reached ? QStringLiteral("font-weight: 600;") : QString()),
                    0, Qt::AlignHCenter);
    if (reached) step->addWidget(text(orderDetailsDialogQ(line[i].time), box, QStringLiteral("font-size: 10pt;")), 0, Qt::AlignHCenter);
    steps->addLayout(step);
  }
  col->addLayout(steps);

  // Customer.
  col->addWidget(
      text(tile_.customer_name.empty() ? said("recall_details_customer") : orderDetailsDialogQ(tile_.customer_name),
           box, QStringLiteral("font-weight: bold;")));
  if (!tile_.customer_phone.empty()) col->addWidget(text(orderDetailsDialogQ(tile_.customer_phone), box));
  if (!tile_.address.empty()) col->addWidget(text(orderDetailsDialogQ(tile_.address), box, muted));

  // Summary.
  col->addWidget(text(said("recall_details_summary"), box, QStringLiteral("font-weight: bold; font-size: 12pt;")));
  auto* chips = new QGridLayout;
  chips->setSpacing(8);
  // Counts the chips really shown, not the entries, so skipped amounts leave no holes in the grid.
  // Four fit in a row: the fifth chip has n = 4 and lands in row 1, column 0.
  int n = 0;
  for (const auto& [label, amount] : recall::paymentSummary(facts)) {
    // Methods with nothing paid are left out, and so are negative amounts.
    if (amount <= 0) continue;
    auto* chip = new QFrame(box);
    chip->setObjectName(QStringLiteral("summaryChip"));
    chip->setStyleSheet(QStringLiteral("#summaryChip { border: 1px solid #e0e0e0; border-radius: 8px; }"));
    auto* c = new QVBoxLayout(chip);
    c->setContentsMargins(10, 6, 10, 6);
    c->addWidget(text(wording(orderDetailsDialogQ(label)), chip, muted));
    c->addWidget(text(orderDetailsDialogQ(recall::formatMoneyValue(Json(amount))), chip, QStringLiteral("font-weight: bold;")));
    chips->addWidget(chip, n / 4, n % 4);
    ++n;
  }
  col->addLayout(chips);

  // The former button belongs to the panel being replaced. Clearing the pointer first keeps it
  // from pointing at that button when closing is no longer allowed and no new one is made.
  closeOrder_ = nullptr;
  // The rule receives null when the order has no snapshot, so it decides that case as well.
  if (recall::closeAllowed(whole ? &*whole : nullptr)) {
    closeOrder_ = new QPushButton(said("recall_details_close_order"), box);
    closeOrder_->setObjectName(QStringLiteral("closeOrder"));
    ui::setRole(closeOrder_, "filled");
    connect(closeOrder_, &QPushButton::clicked, this, [this] { runDetached(closeOrder()); });
    col->addWidget(closeOrder_);
  }

  // A ticket without "data" or "pay" yields an empty array, and the payments section is then left
  // out altogether.
  const Json pays = ticket ? ticket->value("data", Json::object()).value("pay", Json::array()) : Json::array();
  if (pays.is_array() && !pays.empty()) {
    col->addWidget(text(said("recall_details_payments"), box, QStringLiteral("font-weight: bold; font-size: 12pt;")));
    PaymentRecordsOptions options;
    options.payments = pays;
    // The strip is new on each rebuild, so the selection has to be handed back to it from
    // selectedPayment_.
    options.selectedId = selectedPayment_;
    options.onSelect = [this](const std::string& pid) { selectPayment(pid); };
    options.showActions = true;
    options.approvedOnly = true;
    options.withUnknown = true;
    options.wording = wording;
    // Each button holds its own copy of the record, and the coroutines take it by value too, so an
    // action keeps its payment even when the panel is rebuilt while it runs.
    options.actionsBuilder = [this, wording](const Json& record, QWidget* parent) {
      return payment_void_helper::buildPaymentActionButtons(
          record, [this, record] { runDetached(_printPaymentRecord(record)); },
          [this, record] { runDetached(voidPayment(record)); }, parent,
          [this, record] { runDetached(markNotCharged(record)); }, wording);
    };
    auto* strip = new PaymentRecordsView(std::move(options), box);
    strip->setFixedHeight(260);
    col->addWidget(strip);
  }
  col->addStretch();
  return box;
}

// Collects the text of the panel's labels, nested ones included, one per line. Button captions are
// not part of it, and without a panel the result is empty.
QString OrderDetailsDialog::infoText() const {
  QStringList out;
  if (info_)
    for (QLabel* l : info_->findChildren<QLabel*>()) out << l->text();
  return out.join(QLatin1Char('\n'));
}

// Storing the id is enough to select: the rebuild passes it to the new payment strip.
void OrderDetailsDialog::selectPayment(const std::string& pid) {
  selectedPayment_ = pid;
  redraw();
}

// Hides QWidget::close(), so a call on this class ends the surrounding frame rather than closing
// just this widget. Without a frame it does nothing.
void OrderDetailsDialog::close() {
  if (frame_) frame_->finish();
}

// Hands the payment to the void helper for the ticket selected at the start. The dialog can
// disappear during the wait, so the selection is reset only when the mark succeeded and the dialog
// still exists.
QCoro::Task<> OrderDetailsDialog::markNotCharged(Json pay) {
  PaymentVoidHelper helper(voidHost(), this, tile_.order_id, selectedIdx_, caller_);
  QPointer<OrderDetailsDialog> self(this);
  const bool marked = co_await helper.markNotCharged(std::move(pay));
  if (!marked || !self) co_return;
  selectedPayment_.reset();
  redraw();
}

// Gathers what the void helper needs into a fresh host for each action. The order matters:
// fillVoidHost runs after the common fields and may replace them, whereas the view and, if there
// is a store, the pin pad are set afterwards and win over whatever it put there.
PaymentVoidHost OrderDetailsDialog::voidHost() {
  PaymentVoidHost host;
  host.orders = env_.page.orders;
  host.store = env_.page.store;
  host.giftCards = env_.giftCards;
  host.tasks = env_.page.tasks;
  host.snacks = env_.page.snacks;
  host.wording = recallWording(env_.page.tickets().l10n());
  if (env_.fillVoidHost) env_.fillVoidHost(host);
  host.ecr.view = this;
  if (StoreContext* store = env_.page.store) {
    QPointer<QWidget> page(this);
    OneTimeCodeClient* otp = env_.page.otp;
    // The pad is offered only with a store. As a coroutine lambda it keeps its captures in the
    // closure, so the host must outlive a pad call in progress. If the dialog is gone before it
    // starts, the answer is empty, as no widget is left to show the pad on.
    host.pad = [store, page, otp](QString appKey) -> QCoro::Task<std::optional<QString>> {
      if (!page) co_return std::nullopt;
      co_return co_await showPinPadDialog(page, std::move(appKey), order_ui_dispatcher::_pinPadAccess(*store, otp));
    };
  }
  return host;
}

QCoro::Task<> OrderDetailsDialog::voidPayment(Json pay) {
  PaymentVoidHelper helper(voidHost(), this, tile_.order_id, selectedIdx_, caller_);
  QPointer<OrderDetailsDialog> self(this);
  // The method is compared in upper case, so "Credit" and "CREDIT" both take the card path. A
  // missing or non-string method becomes an empty text and goes to handleVoidPayment().
  const bool credit = QString::fromStdString(pay.value("method", Json("")).is_string()
                                                 ? pay.value("method", Json("")).get<std::string>()
                                                 : std::string())
                          .toUpper() == QLatin1String("CREDIT");
  const bool voided = credit ? co_await helper.handleCreditVoid(pay) : co_await helper.handleVoidPayment(pay);
  if (!voided || !self) co_return;
  // The selection is cleared only after a void that went through; a refused or cancelled one
  // leaves it as it was.
  selectedPayment_.reset();
  redraw();
}

// Prints for one payment: a card payment with a reference gets a merchant and a customer copy,
// anything else the ordinary receipt. Without a ticket or a receipt service it ends silently.
QCoro::Task<> OrderDetailsDialog::_printPaymentRecord(Json pay) {
  const auto ticket = selectedTicket();
  if (!ticket || !env_.page.receipts) co_return;
  QPointer<OrderDetailsDialog> self(this);
  // Environment, texts, id and index are copied before the first wait, because the printing goes
  // on after the dialog is closed and its members are gone.
  const RecallEnv env = env_;
  const l10n::AppLocalizations texts = env.page.tickets().l10n();
  const QString method = QString::fromStdString(pay.value("method", Json("")).is_string()
                                                    ? pay.value("method", Json("")).get<std::string>()
                                                    : std::string())
                             .toUpper();
  // The conditional mixes an element with a temporary, so its result is a copy; binding it to a
  // const reference keeps that copy alive to the end of the function.
  const Json& ref = pay.contains("trans_id") ? pay["trans_id"] : Json();
  const QString reference = ref.is_null() ? QString() : orderDetailsDialogQ(ref.is_string() ? ref.get<std::string>() : ref.dump());
  const std::string id = tile_.order_id;
  const int idx = selectedIdx_;
  QString shown;
  // Stays false on the card path, so the two card copies do not mark the order as receipted; a
  // successful ordinary receipt does.
  bool printed = false;
  if (method == QLatin1String("CREDIT") && !reference.isEmpty()) {
    const auto merchant =
        co_await ReceiptPrintService::printMerchantCopy(env.page.receipts->context(), *ticket, reference);
    shown = printMessage(merchant, texts.text(QStringLiteral("recall_details_both_copies_sent")), texts);
    // The customer copy is tried only after the merchant copy succeeded. If it fails, its reason
    // is placed inside the message that the merchant copy was printed; the empty success text
    // passed there is never used.
    if (merchant) {
      // The customer's copy can fail on its own (the paper ran out between the two).
      const auto customer =
          co_await ReceiptPrintService::printCustomerCopy(env.page.receipts->context(), *ticket, reference);
      if (!customer)
        shown = texts.text(QStringLiteral("recall_details_merchant_copy_printed"))
                    .replace(QStringLiteral("{}"), printMessage(customer, {}, texts));
    }
  } else {
    const auto receipt = co_await ReceiptPrintService::printReceipt(env.page.receipts->context(), *ticket);
    shown = printMessage(receipt, texts.text(QStringLiteral("recall_details_receipt_sent")), texts);
    printed = receipt.ok();
  }
  if (self) env.page.snack(shown);
  // Runs even when the dialog has gone, since the paper is out and the order must record it. It
  // uses the index saved before printing, so choosing another ticket meanwhile does not mark the
  // wrong one.
  if (printed && env.page.orders) co_await env.page.orders->markReceiptedAndSave(id, idx);
}

// Prints the receipt of the selected ticket. A missing receipt service is reported as having no
// printer, and the receipted mark follows the same rule as for a payment's receipt: on success,
// with or without the dialog.
QCoro::Task<> OrderDetailsDialog::_printTicket() {
  const auto ticket = selectedTicket();
  if (!ticket) co_return;
  QPointer<OrderDetailsDialog> self(this);
  const RecallEnv env = env_;
  const l10n::AppLocalizations texts = env.page.tickets().l10n();
  if (!env.page.receipts) {
    env.page.snack(texts.text(QStringLiteral("recall_details_no_printer")));
    co_return;
  }
  const std::string id = tile_.order_id;
  const int idx = selectedIdx_;
  const auto result = co_await ReceiptPrintService::printReceipt(env.page.receipts->context(), *ticket);
  if (self) env.page.snack(printMessage(result, texts.text(QStringLiteral("recall_details_receipt_sent")), texts));
  if (result.ok() && env.page.orders) co_await env.page.orders->markReceiptedAndSave(id, idx);
}

// Closes the whole order in two steps, first in the session's local copy and then on the server.
// The dialog goes away only when both succeeded.
QCoro::Task<> OrderDetailsDialog::closeOrder() {
  OrderSession* orders = env_.page.orders;
  if (!orders) co_return;
  QPointer<OrderDetailsDialog> self(this);
  const RecallEnv env = env_;
  const std::string id = tile_.order_id;
  try {
    // Index -1 applies the close to the whole order, even when one split ticket is selected. If
    // the session refuses the edit, nothing is pushed and no message appears.
    co_await orders->editOrder(id, [](Json& o) { recall::applyClose(o); }, -1);
  } catch (const OrderStateError&) {
    co_return;
  }
  SaveResult saved = SaveResult::failure(SaveOutcome::savedLocally, "");
  try {
    saved = co_await orders->upsertOrderRemote(id);
  } catch (const std::exception& e) {
    // An exception is turned into a failed result, so it takes the same path as a save that
    // returned a failure.
    saved = SaveResult::failure(SaveOutcome::rejected, e.what());
  }
  if (!saved) {
    // The close stays in the local copy and the order session pushes it later; the
    // dialog says so instead of showing a closed order as if it were saved.
    if (self) env.page.snack(env.page.tickets().l10n().text(QStringLiteral("recall_details_closed_not_synced")));
    co_return;
  }
  // The snapshot is taken again after the save, so the notification carries the order as it stands
  // now. It is skipped when the dialog has gone, while the saved close itself remains.
  if (auto snap = orders->snapshot(id); snap && self && env.page.services && env.page.services->notifyOrderState)
    env.page.services->notifyOrderState(*snap, QStringLiteral("COMPLETED"));
  if (!self) co_return;
  env.page.snack(env.page.tickets().l10n().text(QStringLiteral("recall_details_order_closed")));
  // Comes last because it ends the dialog.
  self->close();
}

// The margin sits inside the style sheet, so the 8 pixels around the border come with the button
// and its layout needs none.
QPushButton* recallPrintButton(QWidget* parent, const QString& label) {
  auto* b = new QPushButton(label, parent);
  b->setObjectName(QStringLiteral("printTicket"));
  b->setMinimumHeight(40);
  b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #757575; border-radius: 8px; margin: 8px; }"));
  return b;
}

// `env`, `facts` and `tile` are taken by value because a coroutine outlives the expression that
// calls it. The dialog is a child of the frame's card and also receives the frame, which it needs
// to end the run awaited here.
QCoro::Task<> showOrderDetailsDialog(RecallEnv env, QWidget* caller, Json facts, RecallTileData tile,
                                     bool showActionButtons) {
  auto* frame = new OrderDialogFrame(caller, 1040);
  frame->setObjectName(QStringLiteral("orderDetailsFrame"));
  auto* layout = new QVBoxLayout(frame->card());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new OrderDetailsDialog(env, caller, std::move(facts), std::move(tile), showActionButtons, frame,
                                           frame->card()));
  co_await OrderDialogFrame::run(frame);
}

// Searches from the top-level window, so any widget inside it will do as the argument. Hidden
// dialogs are passed over, and null means that none is showing; the result stays owned by its
// parent.
OrderDetailsDialog* openOrderDetailsDialog(QWidget* window) {
  if (!window) return nullptr;
  for (auto* d : window->window()->findChildren<OrderDetailsDialog*>())
    if (d->isVisible()) return d;
  return nullptr;
}

}  // namespace kestrio
