/*
 * Draws the payment side of one ticket and passes taps to PayPanelLogic, which holds the typed
 * amounts, the chosen method and the selected payment. Changes reported by the logic, the order
 * session or the fees go through scheduleRefresh, which rebuilds the whole content widget one turn
 * later. Voids and tip changes run as coroutines: they get consent, hold the store's money lock,
 * ask the terminal, then write the outcome to the payment record through the recorder, or straight
 * to the order session when there is none. They can outlive the panel, so the outcome is written
 * from local copies and the panel is tested before it is touched again.
 */
#include "app/apps/payments/views/pay_panel.h"

#include "app/apps/payments/services/online_charge_void.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/ecr/ecr_closed_batches.h"
#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/card_tip.h"
#include "app/apps/payments/views/pay_panel_access.h"
#include "app/apps/payments/views/pay_panel_settings.h"
#include "app/apps/payments/views/payment_records_view.h"
#include "app/apps/payments/views/payment_voids.h"
#include "app/l10n/app_localizations.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_values.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

using settings::textOr;
using settings::upper;

// The catalogue entry of a pay button's caption.
QString payMethodEntry(PayMethod method) {
  switch (method) {
    case PayMethod::cash:
      return QStringLiteral("cash");
    case PayMethod::credit_card:
      return QStringLiteral("credit");
    case PayMethod::gift_card:
      return QStringLiteral("giftcard");
    case PayMethod::on_house:
      return QStringLiteral("on_house");
    case PayMethod::online_pay:
      return QStringLiteral("online_pay");
    case PayMethod::points:
      return QStringLiteral("points");
  }
  // The switch has no default, so a compiler can warn about a method left out; a value outside the
  // enumerators ends here with the cash caption.
  return QStringLiteral("cash");
}

// The fallback covers only a record that is not an object or lacks the key. A key that is present
// goes through textOr, even when its value is null.
std::string payPanelText(const Json& record, const char* key, const char* fallback = "") {
  if (!record.is_object() || !record.contains(key)) return fallback;
  return textOr(record.value(key, Json(nullptr)));
}

// One read-only amount field with its label inside an outlined box.
QWidget* amountField(const QString& label, const PanelField& value, bool large, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  auto* l = new QLabel(label, box);
  ui::setRole(l, "fieldlabel");
  auto* edit = new QLineEdit(value.text, box);
  edit->setReadOnly(true);
  // The translated label is also the object name, so a lookup by this name depends on the store's
  // language.
  edit->setObjectName(label);
  if (large) {
    edit->setStyleSheet(QStringLiteral("font-size:30px;font-weight:700;border:2px solid #f57c00;border-radius:6px;"));
    // QLineEdit wants a start and a length, while the field holds a start and an end: 1 to 4
    // becomes start 1, length 3.
    edit->setSelection(value.selectionStart, value.selectionEnd - value.selectionStart);
  }
  col->addWidget(l);
  col->addWidget(edit);
  return box;
}

// Keeps a count badge at its button's top right corner.
class BadgeCorner : public QObject {
 public:
  // The badge is this object's parent, so the filter is deleted with the badge and no one else has
  // to keep or free it.
  BadgeCorner(QWidget* button, QWidget* badge) : QObject(badge), button_(button), badge_(badge) {
    button->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The button has no final width until its layout has run, so the badge is placed on show and
    // on every resize rather than once at creation.
    if (watched == button_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
      badge_->move(button_->width() - badge_->width() - 2, 2);
    // The event is only observed; returning true would keep the button from handling its own
    // resize and show.
    return false;
  }

 private:
  QWidget* button_;
  QWidget* badge_;
};

}  // namespace

// Without a store the texts are English, so the panel can be built before any store is known.
l10n::AppLocalizations payPanelTexts(const StoreContext* store) {
  return l10n::localizationsForCode(store ? store->locale() : QStringLiteral("en"));
}

QString payPanelSaid(const StoreContext* store, const char* key, const QStringList& values) {
  return l10n::filledIn(payPanelTexts(store).text(QString::fromLatin1(key)), values);
}

PayPanel::PayPanel(PayPanelContext context, std::string orderId, int idx, std::int64_t balanceCents,
                   PayPanelLogic::EventFn onEvent, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), balanceCents_(balanceCents) {
  setObjectName(QStringLiteral("payPanel"));
  // Set before the context is handed to the logic, so that the logic is given one that already
  // names this panel.
  context_.panel = this;
  QPointer<PayPanel> self = this;
  // The logic may report a change from work that ends after the panel has gone, so its callback
  // tests a guarded pointer instead of holding a bare this.
  _logic = std::make_unique<PayPanelLogic>(context_, std::move(orderId), idx, balanceCents, std::move(onEvent), [self] {
    if (self) self->scheduleRefresh();
  });
  const StoreContext* store = context_.store;
  // A coroutine lambda reads its captures from the closure, which lives in access_ and dies with
  // the panel. Both captures are therefore used up in the call itself; reading one after the wait
  // could touch freed memory.
  access_.authorizeMethod = [self, store](QString key) -> QCoro::Task<std::optional<QString>> {
    co_return co_await pay_panel_access::authorizeMethod(store, self, std::move(key));
  };
  access_.requireVoidAuth = [self, store]() -> QCoro::Task<bool> {
    co_return co_await pay_panel_access::requireVoidAuth(store, self);
  };
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(12, 12, 12, 12);
  // Any order change redraws the panel, so payments added or voided elsewhere show up in the
  // records and the badges.
  if (context_.orders) connect(context_.orders, &BaseOrderSession::ordersChanged, this, &PayPanel::scheduleRefresh);
  pay_panel_access::onFeesChanged(store, this, [self] {
    if (self) self->scheduleRefresh();
  });
  build();
  // Runs once the constructor has returned and the event loop turns. With the panel as the timer's
  // context, the call is dropped if the panel is destroyed first.
  QTimer::singleShot(0, this, [self] {
    if (self) self->_logic->postFrameCallback();
  });
}

PayPanel::~PayPanel() {
  // Called while the panel's members still exist; the logic itself is freed afterwards by its
  // unique_ptr.
  if (_logic) _logic->dispose();
}

void PayPanel::setBalanceCents(std::int64_t cents) {
  // An unchanged balance stops here, so a parent may pass it on every update of its own without
  // resetting the logic or causing a rebuild.
  if (cents == balanceCents_) return;
  balanceCents_ = cents;
  _logic->updateBalance(cents);
  scheduleRefresh();
}

void PayPanel::scheduleRefresh() {
  // Widgets are rebuilt on the next turn of the loop, never inside their own signal.
  if (refreshQueued_) return;
  // Calls made before the timer fires fold into one build: a balance change, an order change and a
  // fee change in the same turn redraw the panel once.
  refreshQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    refreshQueued_ = false;
    build();
  });
}

// Builds at once for callers that cannot wait a turn. A timer queued earlier is not cancelled and
// builds once more when it fires.
void PayPanel::refreshNow() {
  refreshQueued_ = false;
  build();
}

void PayPanel::build() {
  // One of the old buttons may still be inside its click handler when refreshNow is called, so the
  // old tree is left to the event loop to delete. Pointers into it must not be kept across a
  // build.
  if (content_) content_->deleteLater();
  content_ = new QWidget(this);
  auto* col = new QVBoxLayout(content_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->addWidget(buildFields(content_), 1);
  top->addWidget(_buildKeypad(content_));
  col->addLayout(top);
  col->addWidget(_buildQuickAmountsRow(content_));
  col->addWidget(_buildPaymentRecords(content_), 1);
  col->addWidget(_buildBottomPayRow(content_));
  root_->addWidget(content_);
  // Remembers which method the user now sees as chosen. tapMethod compares against this, not
  // against the logic's current method, to tell a first tap from a second one.
  drawnMethod_ = _logic->method();
}

// Balance and customer pay are shown under every setting. The cash, tender and last fields each
// depend on a setting, and the last one also needs an amount above zero, so the number of rows can
// differ from one build to the next.
QWidget* PayPanel::buildFields(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  const StoreContext* store = context_.store;
  const l10n::AppLocalizations texts = payPanelTexts(store);
  col->addWidget(amountField(texts.text(QStringLiteral("pay_balance")), _logic->balanceController(), false, box));
  if (pay_panel_access::feesCashDiscount(store))
    col->addWidget(amountField(texts.text(QStringLiteral("pay_cash_field")), _logic->payCashController(), false, box));
  col->addWidget(amountField(texts.text(QStringLiteral("cust_pay")), _logic->custPayController(), true, box));
  if (pay_panel_access::showTender(store))
    col->addWidget(amountField(texts.text(QStringLiteral("pay_tender")), _logic->tenderController(), false, box));
  if (_logic->cdAmount() > 0 && pay_panel_access::paymentOn(store, "show_cd"))
    col->addWidget(amountField(pay_panel_access::cdLabel(store), _logic->cdController(), false, box));
  col->addStretch(1);
  return box;
}

QWidget* PayPanel::_buildKeypad(QWidget* parent) {
  auto* pad = new QWidget(parent);
  pad->setFixedWidth(260);
  auto* grid = new QGridLayout(pad);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(6);
  // The cells fill a grid of four columns row by row, and an empty string leaves a gap. Adding or
  // removing one shifts all that follow it.
  const QStringList cells{"1", "2",  "3", QStringLiteral("⌫"), "4", "5", "6", "CC", "7", "8", "9", "", "",
                          "0", "00", ""};
  QPointer<PayPanel> self = this;
  // A rounded tile with a light shadow; the pay panel never highlights one.
  auto keyBox = [&](const QString& label, std::function<void()> tap) {
    auto* key = new QPushButton(label, pad);
    ui::setRole(key, "tile");
    key->setFixedSize(59, 59);
    // The pad is the context object, so the connection ends with the pad; the tap itself still
    // tests the panel, which is what it calls into.
    QObject::connect(key, &QPushButton::clicked, pad, std::move(tap));
    return key;
  };
  for (int i = 0; i < cells.size(); ++i) {
    const QString cell = cells[i];
    if (cell.isEmpty()) continue;
    std::function<void()> tap;
    if (cell == QStringLiteral("⌫"))
      tap = [self] {
        if (self) self->_logic->backspace();
      };
    else if (cell == "CC")
      tap = [self] {
        if (self) self->_logic->setCustPayCents(0);
      };
    else if (cell == "00")
      tap = [self] {
        if (self) self->_logic->appendDoubleZero();
      };
    else
      tap = [self, d = cell.toInt()] {
        // The digit is captured by value as a number, since the cell text is gone once the loop
        // moves on.
        if (self) self->_logic->appendDigit(d);
      };
    // The index gives the place: "0" is cell 13, so it lands in row 3, column 1, right under the
    // 8.
    grid->addWidget(keyBox(cell, std::move(tap)), i / 4, i % 4);
  }
  return pad;
}

QWidget* PayPanel::_buildQuickAmountsRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setFixedHeight(48);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  QPointer<PayPanel> self = this;
  for (std::int64_t value : _logic->quickAmounts()) {
    auto* chip = new QPushButton(QStringLiteral("$") + PayPanelLogic::formatCents(value), row);
    // The chip equal to the amount now typed is drawn filled. This is worked out anew in each
    // build, so typing the same amount on the keypad marks the chip as well.
    ui::setRole(chip, value == _logic->custPayCents() ? "filled" : "chip");
    chip->setMinimumHeight(40);
    chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // equal widths
    connect(chip, &QPushButton::clicked, row, [self, value] {
      if (self) self->_logic->setCustPayCents(value);
    });
    layout->addWidget(chip, 1);
  }
  return row;
}

// Reads the ticket anew on each call. No order session, no ticket and a "pay" entry that is not a
// list all come back as an empty array, so callers can loop over the result without checks.
Json PayPanel::ticketPayments() const {
  if (!context_.orders) return Json::array();
  const auto ticket = context_.orders->snapshot(_logic->orderId(), _logic->idx());
  if (!ticket || !ticket->is_object()) return Json::array();
  const Json pay = ticket->value("data", Json::object()).value("pay", Json::array());
  return pay.is_array() ? pay : Json::array();
}

QWidget* PayPanel::_buildPaymentRecords(QWidget* parent) {
  PaymentRecordsOptions options;
  options.payments = ticketPayments();
  options.selectedId = _logic->selectedPaymentId();
  QPointer<PayPanel> self = this;
  options.onSelect = [self](const std::string& id) {
    if (!self) return;
    const auto& selected = self->_logic->selectedPaymentId();
    // A tap on the card already selected clears the selection; a tap on another card moves it
    // there. The action buttons belong to the selected card.
    self->_logic->setSelectedPaymentId(selected == id ? std::nullopt : std::optional<std::string>(id));
  };
  options.showActions = true;
  options.approvedOnly = true;
  options.withUnknown = true;
  // The records view expects a widget in every case, so a panel that has gone is answered with an
  // empty one instead of null.
  options.actionsBuilder = [self](const Json& record, QWidget* p) -> QWidget* {
    return self ? self->_buildTileActions(record, p) : new QWidget(p);
  };
  auto* view = new PaymentRecordsView(std::move(options), parent);
  // The strip fills the panel below the quick amounts, even when it has no cards.
  auto* holder = new QWidget(parent);
  auto* col = new QVBoxLayout(holder);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(view, 1);
  return holder;
}

// Picks the buttons for one payment. A sale with an unknown outcome gets only the void and the
// not-charged button; other records get tip, void and print as payment_voids allows. The record's
// values are copied into each handler, because the record and this row may be gone by the time the
// button's work ends.
QWidget* PayPanel::_buildTileActions(const Json& record, QWidget* parent) {
  const l10n::AppLocalizations texts = payPanelTexts(context_.store);
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("tileActions"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  const std::string method = upper(payPanelText(record, "method"));
  const std::string id = payPanelText(record, "id");
  const std::string transId = payPanelText(record, "trans_id");
  // Anything but an object counts as null here, so the terminal settings are read either from a
  // real object or from null, never from a stray string or number.
  const Json ext =
      record.is_object() && record.value("ext_info", Json(nullptr)).is_object() ? record["ext_info"] : Json(nullptr);
  const std::string gateway = payment_voids::gatewayOf(record, true);
  QPointer<PayPanel> self = this;
  auto add = [&](const QString& label, const char* role, std::function<void()> tap) {
    auto* b = new QPushButton(label, row);
    ui::setRole(b, role);
    b->setFixedHeight(28);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setStyleSheet(QStringLiteral("padding:0 2px;font-size:12px;"));
    QObject::connect(b, &QPushButton::clicked, row, std::move(tap));
    layout->addWidget(b, 1);
  };
  const bool unknown = upper(payPanelText(record, "status")) == "UNKNOWN";
  // Only the sale itself is meant. A record whose action is VOID and whose status is UNKNOWN falls
  // through to the ordinary buttons below.
  if (unknown && upper(payPanelText(record, "action")) != "VOID") {
    // A sale whose answer never came: staff check the terminal, then void it there or
    // mark it not charged.
    add(texts.text(QStringLiteral("pay_void")), "dangerfilled", [self, id, transId, ext, gateway] {
      if (!self) return;
      // The coroutine captures nothing and takes all it needs as parameters, which are copied into
      // its own frame. A rebuild during the wait deletes the button together with the outer
      // closure, and captures read after that would dangle.
      [](QPointer<PayPanel> panel, std::string id, std::string transId, Json ext,
         std::string gateway) -> QCoro::Task<> {
        const bool authorized = co_await panel->access_.requireVoidAuth();
        if (!authorized || !panel) co_return;
        // Asked after the authorisation, because the sale's state can change while an employee is
        // signing in.
        const bool running = co_await panel->_unknownSaleRunsElsewhere();
        if (running || !panel) co_return;
        co_await panel->_handleCreditVoid(std::move(id), std::move(transId), std::move(ext), std::move(gateway));
      }(self, id, transId, ext, gateway);
    });
    add(texts.text(QStringLiteral("recall_details_not_charged")), "tonal", [self, id] {
      // The task is dropped on purpose: a QCoro task whose handle is discarded keeps running to
      // its end, and nobody here waits for the result.
      if (self) (void)self->_markNotCharged(id);
    });
    return row;
  }
  if (payment_voids::offersTip(record))
    add(texts.text(QStringLiteral("pay_tip")), "tonal", [self, id, transId, ext, gateway] {
      if (self) (void)self->_handleCreditTip(id, transId, ext, gateway);
    });
  if (payment_voids::offersVoid(record, true))
    add(texts.text(QStringLiteral("pay_void")), "dangerfilled", [self, id, transId, ext, gateway, method] {
      if (!self) return;
      [](QPointer<PayPanel> panel, std::string id, std::string transId, Json ext, std::string gateway,
         std::string method) -> QCoro::Task<> {
        const bool authorized = co_await panel->access_.requireVoidAuth();
        if (!authorized || !panel) co_return;
        // A card payment has to be undone at its terminal or online gateway. The other methods are
        // left to the logic. The word was upper-cased above, so the stored spelling does not
        // matter.
        if (method == "CREDIT")
          co_await panel->_handleCreditVoid(std::move(id), std::move(transId), std::move(ext), std::move(gateway));
        else
          co_await panel->_logic->handleVoidPayment(std::move(id));
      }(self, id, transId, ext, gateway, method);
    });
  if (payment_voids::offersPrint(record))
    add(texts.text(QStringLiteral("pay_print")), "tonal", [self, method, transId] {
      if (self) (void)self->_logic->handlePrintPaymentTile(method, transId);
    });
  return row;
}

QWidget* PayPanel::_buildBottomPayRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("payRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  const auto hidden = pay_panel_access::hiddenMethods(context_.store);
  const l10n::AppLocalizations texts = payPanelTexts(context_.store);
  auto isHidden = [&](std::string_view name) {
    return std::find(hidden.begin(), hidden.end(), std::string(name)) != hidden.end();
  };
  const Json payments = ticketPayments();
  QPointer<PayPanel> self = this;
  for (PayMethod method :
       {PayMethod::cash, PayMethod::credit_card, PayMethod::gift_card, PayMethod::on_house, PayMethod::online_pay}) {
    const PayMethodInfo& info = payMethodInfo(method);
    if (isHidden(info.name)) continue;
    auto* b = new QPushButton(texts.text(payMethodEntry(method)), row);
    // payButton finds the button by this name, which unlike the caption does not change with the
    // language.
    b->setObjectName(QString::fromUtf8(info.name.data(), static_cast<int>(info.name.size())));
    ui::setRole(b, method == _logic->method() ? "filled" : "tonal");
    b->setFixedHeight(48);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setStyleSheet(QStringLiteral("padding:0 4px;"));
    // Only approved payments count, matched by the method's stored word: two approved cash records
    // and one declined give a badge of 2.
    int count = 0;
    for (const Json& p : payments)
      if (upper(payPanelText(p, "status")) == "APPROVED" && upper(payPanelText(p, "method")) == info.storedWord)
        ++count;
    // Stored on the button even when it is zero and no label is made, so badge() can read the
    // count without looking for the label.
    b->setProperty("badge", count);
    if (count > 0) {
      auto* badge = new QLabel(QString::number(count), b);
      badge->setStyleSheet(
          QStringLiteral("background:#d32f2f;color:white;border-radius:8px;padding:0 5px;font-weight:700;"));
      // BadgeCorner works from the badge's width, so the label must have its real size before the
      // button is first shown.
      badge->adjustSize();
      badge->setObjectName(QStringLiteral("badge"));
      new BadgeCorner(b, badge);
    }
    connect(b, &QPushButton::clicked, row, [self, method] {
      if (self) (void)self->tapMethod(method);
    });
    layout->addWidget(b, 1);
  }
  // Points stands apart from the loop: its button is never drawn as chosen and has no badge, as a
  // tap pays at once instead of selecting first.
  if (!isHidden("points")) {
    layout->addSpacing(4);
    auto* points = new QPushButton(texts.text(payMethodEntry(PayMethod::points)), row);
    points->setObjectName(QStringLiteral("points"));
    ui::setRole(points, "tonal");
    points->setFixedSize(140, 48);
    connect(points, &QPushButton::clicked, row, [self] {
      if (self) (void)self->tapPoints();
    });
    layout->addWidget(points);
  }
  return row;
}

QCoro::Task<bool> PayPanel::authorized(QString permissionKey) {
  // Cleared before anything can return, so a refused tap, or one that needs no authorisation, does
  // not leave the previous employee's name on the next payment.
  _logic->setAuthorizedBy({});
  if (!pay_panel_access::paymentOn(context_.store, "auth_pay_method")) co_return true;
  // The setting demands an employee but there is no way to ask for one, so the answer is no.
  if (!access_.authorizeMethod) co_return false;
  QPointer<PayPanel> self = this;
  const std::optional<QString> employee = co_await access_.authorizeMethod(std::move(permissionKey));
  // An empty result means that no one authorised the method. The panel is tested too, as the next
  // step writes to its logic.
  if (!employee || !self) co_return false;
  // The employee who authorised the tender took it.
  _logic->setAuthorizedBy(employee->toStdString());
  co_return true;
}

// Authorisation comes before selecting as well as before paying, so a method the employee may not
// use is never even chosen.
QCoro::Task<> PayPanel::tapMethod(PayMethod method) {
  QPointer<PayPanel> self = this;
  const PayMethodInfo& info = payMethodInfo(method);
  QString key = QString::fromUtf8(info.permissionKey.data(), static_cast<int>(info.permissionKey.size()));
  const bool allowed = co_await authorized(std::move(key));
  if (!allowed || !self) co_return;
  // With this setting on, one tap selects and pays. The method is set first, so the logic has
  // switched to it before the payment starts.
  if (pay_panel_access::paymentOn(context_.store, "one_click")) {
    _logic->onMethodChanged(method);
    co_await _logic->handlePay(method);
    co_return;
  }
  // Otherwise the first tap selects and the second pays. With cash drawn as chosen, a tap on
  // credit only switches to it; once credit has been redrawn as chosen, the next tap pays. A quick
  // second tap before the redraw still counts as selecting.
  if (drawnMethod_ != method) {
    _logic->onMethodChanged(method);
    co_return;
  }
  co_await _logic->handlePay(method);
}

QCoro::Task<> PayPanel::tapPoints() {
  QPointer<PayPanel> self = this;
  QString key = QStringLiteral("pay_points");
  const bool allowed = co_await authorized(std::move(key));
  if (!allowed || !self) co_return;
  _logic->onMethodChanged(PayMethod::points);
  co_await _logic->handlePay(PayMethod::points);
}

void PayPanel::snack(const QString& message, bool success) {
  // Without a place to show messages the text is dropped, so no caller may rely on a message
  // having been seen.
  if (!context_.snacks) return;
  SnackOptions options;
  options.background = success ? QColor(0x2e, 0x7d, 0x32) : QColor(0xd3, 0x2f, 0x2f);
  showSnack(*context_.snacks, PaySettings(context_.store).storeDocument(), message, options);
}

// Gives a card payment back. The checks that need no terminal come first, then the claim on the
// payment, then the user's confirmation, and only then the money lock and the terminal. The record
// is changed last, once the outcome is known.
QCoro::Task<> PayPanel::_handleCreditVoid(std::string paymentId, std::string transId, Json extInfo,
                                          std::string gateway) {
  QPointer<PayPanel> self = this;
  // What the void writes once the terminal has answered needs nothing of this panel.
  PaymentRecorder* recorder = context_.recorder;
  StoreTaskOwner* tasks = context_.tasks;
  // Copied before the first wait, because the logic goes away with the panel while the void still
  // has to be written to this order.
  const std::string orderId = _logic->orderId();
  const int idx = _logic->idx();
  if (tasks && tasks->moneyRunning()) {
    snack(payPanelSaid(context_.store, "pay_panel_card_running"), false);
    co_return;
  }
  // No money back while a gift card this ticket sold keeps its load.
  const payment_voids::Wording wording = payment_voids::voidWording(payPanelTexts(context_.store));
  if (const auto refusal = payment_voids::soldGiftCardRefusal(_logic->ticket(), wording)) {
    snack(*refusal, false);
    co_return;
  }
  // The claim is kept in a local and released when the coroutine ends by any path, so it also
  // covers the confirmation dialog. Null with a recorder means the payment is already claimed;
  // null without one simply means there is nothing to claim with.
  const std::shared_ptr<void> claim = recorder ? recorder->claim(paymentId) : nullptr;
  if (recorder && !claim) {
    snack(payPanelSaid(context_.store, "payment_void_in_progress"), false);
    co_return;
  }
  // A guest's online charge goes back through its own gateway, never a terminal here.
  if (const Json online = _onlineRecord(paymentId); !online.is_null()) {
    // The user is asked before the recorder is checked, but nothing has been sent to a gateway
    // yet, so leaving at any of these returns changes nothing.
    const bool confirmed = co_await payment_voids::confirmOnlineVoid(window(), online, wording);
    if (!confirmed || !self) co_return;
    if (!recorder) {
      snack(payPanelSaid(context_.store, "payment_void_online_not_here"), false);
      co_return;
    }
    // Held until this block is left, so the lock spans the whole online refund and the writing of
    // its result.
    const StoreTaskOwner::MoneyHold hold = tasks ? tasks->holdMoney() : nullptr;
    const OnlineVoidEnd end = co_await giveOnlinePaymentBack(*recorder, orderId, idx, online,
                                                             payment_voids::voidStamp(context_.store), wording);
    if (!self) co_return;
    snack(end.message, end.voided);
    // The selection is cleared only after a real void; after a failure the card stays selected
    // with its buttons.
    if (end.voided) _logic->setSelectedPaymentId(std::nullopt);
    co_return;
  }
  const QString reference = QString::fromStdString(transId);
  const bool confirmed = co_await payment_voids::confirmCardVoid(window(), reference, wording);
  if (!confirmed || !self) co_return;
  const StoreTaskOwner::MoneyHold hold = tasks ? tasks->holdMoney() : nullptr;
  const Json stamp = payment_voids::voidStamp(context_.store);
  OrderSession* orders = context_.orders;
  EcrPaymentHelper helper(_logic->ecrContext());
  auto tcp = payment_voids::tcpSettingsOf(extInfo);
  auto wlan = payment_voids::wlanSettingsOf(extInfo);
  GiftCardLedger* giftCards = context_.giftCards;
  // Read before the terminal is asked. Together with this attempt's result it tells the failure
  // path whether an earlier void of the same payment had already been left open.
  const bool earlierUnknown = payment_voids::voidUnknown(_logic->ticket(), paymentId);
  const auto result =
      co_await helper.processCreditVoid(transId, gateway, std::move(tcp), std::move(wlan), isEcrReference(extInfo),
                                        markedClosed(_paymentRecord(paymentId)));
  // A Cancel that ended with no answer is as unknown as a void whose answer was lost.
  const bool unanswered = result ? !result->success && result->unanswered : helper.cancelledWithoutAnswer();
  if (!orders) co_return;
  // A missing result and a refusal share this path. What gets written depends on the unanswered
  // flag and on the earlier void, and the returned message may be empty, in which case nothing is
  // shown.
  if (!result || !result->success) {
    const auto loads = co_await payment_voids::afterFailedCardVoid(
        *orders, recorder, giftCards, orderId, idx, paymentId, result, unanswered, earlierUnknown, wording);
    if (loads && self) snack(loads->message, loads->success);
    co_return;
  }
  Json keys = Json::object();
  keys["action"] = "VOID";
  keys["gw_action"] = "VOID";
  // A terminal that sent no number leaves an empty string, so the key exists on every voided
  // record.
  keys["void_trans_id"] = result->referenceNumber.value_or("");
  keys["void_approval_code"] = result->approvalCode.value_or("");
  // Merged last, so a key present in both takes the stamp's value.
  keys.update(stamp);
  std::optional<QString> unrecorded;
  if (recorder) {
    // The last field is the tip in cents; left empty, the mark changes only the keys.
    PaymentRecorder::Mark mark{orderId, idx, paymentId, std::move(keys), std::nullopt};
    const RecordedPayment marked = co_await PaymentRecorder::outcome(recorder->markPayment(std::move(mark)));
    unrecorded = payment_voids::unrecordedVoidText(marked, QStringLiteral("Voided on the terminal; the void"), wording);
  } else {
    // With no recorder the order is edited directly, and no check of the outcome follows, so the
    // success message is shown after the wait.
    co_await payment_voids::markPayment(*orders, orderId, idx, paymentId, std::move(keys));
  }
  // Tested only after the record has been written: a panel closed during the void loses the
  // message, not the void.
  if (!self) co_return;
  // The terminal has voided the payment but the order does not show it. The user is told so, and
  // the card stays selected.
  if (unrecorded) {
    snack(*unrecorded, false);
    co_return;
  }
  snack(payPanelSaid(context_.store, "pay_panel_card_voided"), true);
  _logic->setSelectedPaymentId(std::nullopt);
}

// Looks the payment up afresh by its id and returns a copy. A missing ticket, a missing list and
// an unknown id all give null, so callers need a single test.
Json PayPanel::_paymentRecord(const std::string& paymentId) const {
  const auto ticket = _logic->ticket();
  const Json pay =
      ticket && ticket->is_object() ? ticket->value("data", Json::object()).value("pay", Json::array()) : Json();
  if (!pay.is_array()) return nullptr;
  for (const Json& record : pay)
    if (payPanelText(record, "id") == paymentId) return record;
  return nullptr;
}

Json PayPanel::_onlineRecord(const std::string& paymentId) const {
  Json record = _paymentRecord(paymentId);
  // Null for a card taken on a terminal as well as for an id not found, so a null here sends the
  // void on to the terminal path.
  return !record.is_null() && onlineGatewayOf(record) != OnlineGateway::none ? record : Json(nullptr);
}

// True means stop, and the user has already been told why, so callers return without a message of
// their own. Without a recorder there is no one to ask and the answer is false.
QCoro::Task<bool> PayPanel::_unknownSaleRunsElsewhere() {
  QPointer<PayPanel> self = this;
  if (!context_.recorder) co_return false;
  // Its terminal may still charge the card: neither a void nor "Not Charged" settles it yet.
  const std::optional<QString> running = co_await context_.recorder->runningElsewhere(_logic->orderId());
  if (running && self) snack(*running, false);
  // The answer does not depend on the panel still being there; callers test that for themselves.
  co_return running.has_value();
}

// Settles an unknown sale by hand. It writes only to the order and sends nothing to the terminal,
// so it relies on staff having looked there first.
QCoro::Task<> PayPanel::_markNotCharged(std::string paymentId) {
  QPointer<PayPanel> self = this;
  const bool authorized = co_await access_.requireVoidAuth();
  if (!authorized || !self || !context_.orders) co_return;
  const bool running = co_await _unknownSaleRunsElsewhere();
  if (running || !self) co_return;
  // Checked on the terminal: the sale never charged, so it is a decline.
  Json keys = Json::object();
  // With this status the record no longer counts as unknown, so the special pair of buttons in
  // _buildTileActions goes away at the next build.
  keys["status"] = "DECLINED";
  keys["gw_status"] = "DECLINED";
  keys["msg"] = "Not charged";
  keys.update(payment_voids::voidStamp(context_.store));
  std::optional<QString> unrecorded;
  if (context_.recorder) {
    PaymentRecorder::Mark mark{_logic->orderId(), _logic->idx(), paymentId, std::move(keys), std::nullopt};
    const RecordedPayment marked = co_await PaymentRecorder::outcome(context_.recorder->markPayment(std::move(mark)));
    unrecorded = unrecordedChangeText(marked, QStringLiteral("Not charged"));
  } else {
    co_await payment_voids::markPayment(*context_.orders, _logic->orderId(), _logic->idx(), paymentId, std::move(keys));
  }
  if (!self) co_return;
  // A mark that did not reach the order leaves the card selected, and the success message is not
  // shown.
  if (unrecorded) {
    snack(*unrecorded, false);
    co_return;
  }
  snack(payPanelSaid(context_.store, "payment_void_marked_not_charged"), true);
  _logic->setSelectedPaymentId(std::nullopt);
}

// Changes the tip on a card payment already taken. It ends in one of three ways: no answer, where
// the record only notes what was asked; no success, where nothing is written; and success, where
// the tip is written together with its references.
QCoro::Task<> PayPanel::_handleCreditTip(std::string paymentId, std::string transId, Json extInfo,
                                         std::string gateway) {
  QPointer<PayPanel> self = this;
  PaymentRecorder* recorder = context_.recorder;
  StoreTaskOwner* tasks = context_.tasks;
  const std::string orderId = _logic->orderId();
  const int idx = _logic->idx();
  if (tasks && tasks->moneyRunning()) {
    snack(payPanelSaid(context_.store, "pay_panel_card_running"), false);
    co_return;
  }
  QString reference = QString::fromStdString(transId);
  // A cancelled dialog gives no value and ends here, before the money lock is taken or the
  // terminal asked.
  const auto tip = co_await showTipAmountDialog(window(), std::move(reference));
  if (!tip || !self) co_return;
  // Taken after the dialog, so an open tip dialog does not block other payments, and held until
  // the record has been written.
  const StoreTaskOwner::MoneyHold hold = tasks ? tasks->holdMoney() : nullptr;
  OrderSession* orders = context_.orders;
  EcrPaymentHelper helper(_logic->ecrContext());
  auto tcp = payment_voids::tcpSettingsOf(extInfo);
  auto wlan = payment_voids::wlanSettingsOf(extInfo);
  const auto result =
      co_await helper.processCreditTip(transId, *tip, gateway, std::move(tcp), std::move(wlan), isEcrReference(extInfo),
                                       markedClosed(_paymentRecord(paymentId)));
  // A Cancel that ended with no answer is as unknown as an adjust whose answer was lost.
  const bool unanswered = result ? !result->success && result->unanswered : helper.cancelledWithoutAnswer();
  if (unanswered && orders) {
    // The terminal may have added it: kept on the record so staff check there first.
    Json keys = Json::object();
    keys["tip_adjust_status"] = "UNKNOWN";
    // Only the amount asked for is noted, 500 cents as 5.00. The mark carries no tip, so the
    // payment's own tip and total stay as they were.
    keys["tip_adjust_asked"] = centsToMoneyText(*tip);
    if (recorder) {
      PaymentRecorder::Mark mark{orderId, idx, paymentId, std::move(keys), std::nullopt};
      // The message below says the tip is unknown whatever the mark became; one the order
      // cannot take now is kept in the box and written at the next flush.
      (void)co_await PaymentRecorder::outcome(recorder->markPayment(std::move(mark)));
    } else {
      // The same keys are written by a direct order edit, again without a tip amount.
      const BaseOrderSession::EditFn edit = markPaymentEdit(paymentId, std::move(keys), std::nullopt);
      co_await orders->editOrder(orderId, edit, idx);
    }
    if (self) snack(payPanelSaid(context_.store, "pay_panel_tip_unknown"), false);
    co_return;
  }
  // Past this point the terminal has confirmed the tip and there is an order to write it to.
  if (!result || !result->success || !orders) co_return;
  const std::int64_t cents = *tip;
  Json keys = Json::object();
  keys["tip_trans_id"] = result->referenceNumber.value_or("");
  keys["tip_approval_code"] = result->approvalCode.value_or("");
  std::optional<QString> unrecorded;
  if (recorder) {
    // The recorder writes the tip and the total of amount plus tip with these keys.
    PaymentRecorder::Mark mark{orderId, idx, paymentId, std::move(keys), cents};
    const RecordedPayment marked = co_await PaymentRecorder::outcome(recorder->markPayment(std::move(mark)));
    unrecorded = unrecordedChangeText(marked, QStringLiteral("Tip adjusted on the terminal; the tip"));
  } else {
    // Without a recorder the edit is given the cents, just as the mark is above.
    const BaseOrderSession::EditFn edit = markPaymentEdit(paymentId, std::move(keys), cents);
    co_await orders->editOrder(orderId, edit, idx);
  }
  if (!self) co_return;
  _logic->setSelectedPaymentId(std::nullopt);
  // The tip stands on the terminal but not on the order, so this message replaces the one that
  // says it was added.
  if (unrecorded) {
    snack(*unrecorded, false);
    co_return;
  }
  snack(payPanelSaid(context_.store, "pay_panel_tip_added", {QString::fromStdString(centsToMoneyText(cents))}), true);
}

// Searches the content now on screen, so a hidden method gives null. The pointer is good only
// until the next rebuild and should be fetched again after one.
QPushButton* PayPanel::payButton(PayMethod method) const {
  if (!content_) return nullptr;
  const auto& name = payMethodInfo(method).name;
  return content_->findChild<QPushButton*>(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

QPushButton* PayPanel::pointsButton() const {
  return content_ ? content_->findChild<QPushButton*>(QStringLiteral("points")) : nullptr;
}

int PayPanel::badge(PayMethod method) const {
  QPushButton* b = payButton(method);
  // A hidden method has no button and reads as zero, the same as a method without approved
  // payments.
  return b ? b->property("badge").toInt() : 0;
}

QStringList PayPanel::selectedActions() const {
  QStringList out;
  if (!content_) return out;
  // Takes the first action strip found in the content and returns its captions in the store's
  // language. With no strip on screen the list is empty.
  if (auto* row = content_->findChild<QWidget*>(QStringLiteral("tileActions")))
    for (auto* b : row->findChildren<QPushButton*>()) out << b->text();
  return out;
}

}  // namespace kestrio
