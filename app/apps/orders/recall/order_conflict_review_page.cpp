/*
 * Lets the user settle an order whose session snapshot carries a conflicting copy. The snapshot
 * becomes merged_, shown on the left, and its conflict block becomes local_, shown on the right;
 * lines and payments are carried from local_ into merged_, and the session's order is not replaced
 * before _pushMerged. Both copies are also put into the session as ephemeral orders, because the
 * ticket panes look their order up there by id. Changes end in redraw, which builds the body anew
 * from the two copies and the two selected split numbers.
 */
#include "app/apps/orders/recall/order_conflict_review_page.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/recall/order_details_dialog.h"
#include "app/apps/orders/recall/recall_controls.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/apps/payments/views/payment_records_view.h"
#include "app/domain/orders/order_pricing.h"
#include "app/router/detached_task.h"
#include "app/shell/app_bar.h"
#include "app/state/orders/order_session.h"
#include "app/utils/string_utils.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

using namespace conflict_merge;

// Used for the notes on carried lines and payments. The push outcomes pass no duration and get the
// one snack uses by default.
constexpr int kMessageMs = 4000;

QFrame* line(QWidget* parent, bool vertical) {
  auto* l = new QFrame(parent);
  if (vertical)
    l->setFixedWidth(1);
  else
    l->setFixedHeight(1);
  l->setStyleSheet(QStringLiteral("background: #e0e0e0;"));
  return l;
}

QLabel* _panelTitle(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setContentsMargins(12, 12, 12, 8);
  l->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
  return l;
}

Json viewCopy(const Json& order, const std::string& id) {
  Json copy = order;
  copy["uuid"] = id;
  copy["id"] = id;
  return copy;
}

// The Payment Conflict question: "cancel", "add_new" or "overwrite"; "" when closed.
QCoro::Task<std::string> askPaymentConflict(QWidget* host, l10n::AppLocalizations texts) {
  auto* frame = new OrderDialogFrame(host, 420);
  frame->setObjectName(QStringLiteral("paymentConflictDialog"));
  auto* col = new QVBoxLayout(frame->card());
  col->setContentsMargins(20, 20, 20, 16);
  auto* title = new QLabel(texts.text(QStringLiteral("recall_conflict_payment_conflict")), frame->card());
  title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt;"));
  col->addWidget(title);
  auto* body = new QLabel(texts.text(QStringLiteral("recall_conflict_payment_exists")), frame->card());
  body->setWordWrap(true);
  col->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (const auto& [label, answer, role] : {std::tuple{"recall_conflict_cancel", "cancel", "text"},
                                            {"recall_conflict_add_as_new", "add_new", "text"},
                                            {"recall_conflict_overwrite", "overwrite", "filled"}}) {
    auto* b = new QPushButton(texts.text(QString::fromLatin1(label)), frame->card());
    ui::setRole(b, role);
    // The answer has to travel as a std::string: finish stores it in a std::any, and the any_cast
    // below matches the exact type. A const char* would be stored as such and read back as
    // "closed".
    const std::string a = answer;
    QObject::connect(b, &QPushButton::clicked, frame, [frame, a] { frame->finish(a); });
    row->addWidget(b);
  }
  col->addLayout(row);
  const std::any value = co_await OrderDialogFrame::run(frame);
  // The pointer form of any_cast gives null for an empty or different value instead of throwing,
  // so a dialog closed without a button ends as "".
  if (const auto* s = std::any_cast<std::string>(&value)) co_return *s;
  co_return std::string();
}

}  // namespace

// One square of the split strip. Its colours are fixed when it is built, so a changed selection
// shows through a new strip, not through a restyled button.
_SplitSquareButton::_SplitSquareButton(const QString& label, bool selected, std::function<void()> onTap,
                                       QWidget* parent)
    : QPushButton(label, parent), selected_(selected) {
  setFixedSize(36, 36);
  setStyleSheet(selected ? QStringLiteral("QPushButton { background: #7b1fa2; border: 1px solid #7b1fa2; color: white;"
                                          " border-radius: 6px; font-size: 13pt; font-weight: 600; padding: 0; min-width: 36px; max-width: 36px; }")
                         : QStringLiteral("QPushButton { background: white; border: 1px solid #e0e0e0; color: #616161;"
                                          " border-radius: 6px; font-size: 13pt; font-weight: 600; padding: 0; min-width: 36px; max-width: 36px; }"));
  connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

// The view ids are the order id behind a prefix, so they cannot meet the real order's id: order
// "42" is shown as "__conflict_server__42" and "__conflict_local__42". The first redraw comes
// last, since it needs push_ and holder_ and loads the order.
OrderConflictReviewPage::OrderConflictReviewPage(const RecallEnv& env, std::string orderId,
                                                 std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      env_(env),
      orderId_(std::move(orderId)),
      onClose_(std::move(onClose)),
      serverViewId_("__conflict_server__" + orderId_),
      localViewId_("__conflict_local__" + orderId_),
      remembered_(env.page.orders) {
  setObjectName(QStringLiteral("orderConflictReviewPage"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setRole(this, "page");
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  const l10n::AppLocalizations texts = env_.page.tickets().l10n();
  bar_ = new AppBar(texts.text(QStringLiteral("recall_conflict_title")), false, this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, &OrderConflictReviewPage::back);
  push_ = new QPushButton(texts.text(QStringLiteral("recall_conflict_push")), bar_);
  push_->setObjectName(QStringLiteral("conflictPush"));
  ui::setRole(push_, "text");
  connect(push_, &QPushButton::clicked, this, [this] { runDetached(_pushMerged()); });
  bar_->addAction(push_);
  bar_->addAction(
      new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), std::nullopt, bar_, env_.actions));
  bar_->addAction(new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), std::nullopt, bar_, env_.actions));
  col->addWidget(bar_);
  holder_ = new QVBoxLayout;
  col->addLayout(holder_, 1);
  // Redraws on session changes, which also lets the page pick up an order that was not in the
  // session when it opened.
  if (remembered_) connect(remembered_, &BaseOrderSession::ordersChanged, this, &OrderConflictReviewPage::redraw);
  redraw();
}

OrderConflictReviewPage::~OrderConflictReviewPage() {
  // Whichever way the screen goes, its two views leave the order session with it.
  if (remembered_) {
    // close() removes the same two ids; this covers a page destroyed without it.
    remembered_->removeEphemeralOrder(serverViewId_);
    remembered_->removeEphemeralOrder(localViewId_);
  }
}

// Takes the working copies from the session. With no snapshot all three copies are cleared and the
// page shows its empty text; with a snapshot but no conflict object, local_ alone stays empty,
// which gives the same text and a disabled push button.
void OrderConflictReviewPage::_loadFromSession() {
  const auto snap = remembered_ ? remembered_->snapshot(orderId_) : std::nullopt;
  if (!snap) {
    loaded_.reset();
    local_.reset();
    merged_.reset();
    return;
  }
  const Json& conflict = snap->contains("conflict") ? (*snap)["conflict"] : Json();
  local_ = conflict.is_object() ? std::optional<Json>(conflict) : std::nullopt;
  loaded_ = *snap;
  // The copy that carried lines, payments and new splits are written to. loaded_ keeps the order
  // as it was read.
  merged_ = *snap;
  // The version the push will expect on the server, fixed here and not refreshed while the user
  // merges. An order with no readable version gives -1.
  baseVersion_ = safeInt(snap->value("version", Json()), -1);
  _syncEphemerals();
}

// Must run after a change to merged_ and before the redraw: the panes get nothing but a view id
// and show what the session holds under it.
void OrderConflictReviewPage::_syncEphemerals() {
  if (!remembered_ || !merged_) return;
  remembered_->setEphemeralOrder(serverViewId_, viewCopy(*merged_, orderId_));
  if (local_) remembered_->setEphemeralOrder(localViewId_, viewCopy(*local_, orderId_));
}

void OrderConflictReviewPage::redraw() {
  // close() takes the ephemeral orders out of the session. A redraw set off after that would put
  // them back through _syncEphemerals.
  if (closing_) return;
  // Loads only while there is no copy yet. Reading again on a later session change would throw
  // away what the user has already carried over.
  if (remembered_ && (!loaded_ || !merged_)) _loadFromSession();
  if (remembered_ && local_) _syncEphemerals();
  // A selection can point past the splits its copy has, so both are brought into range before
  // anything is drawn from them.
  selMerged_ = _normalizeSplitIdx(selMerged_, _splitCountOf(merged_ ? &*merged_ : nullptr));
  selLocal_ = _normalizeSplitIdx(selLocal_, _splitCountOf(local_ ? &*local_ : nullptr));
  // Decided anew at each redraw, so a session change during a push does not enable the button
  // early.
  push_->setEnabled(local_.has_value() && !pushing_);

  if (body_) {
    holder_->removeWidget(body_);
    discardWidget(body_);
  }
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("conflictBody"));
  auto* row = new QHBoxLayout(body_);
  // Without a local copy there is nothing to compare, whether the order is missing or has no
  // conflict.
  if (!local_) {
    auto* empty = new QLabel(said("recall_conflict_empty"), body_);
    empty->setObjectName(QStringLiteral("conflictEmpty"));
    empty->setStyleSheet(QStringLiteral("color: #757575;"));
    empty->setAlignment(Qt::AlignCenter);
    row->addWidget(empty);
  } else {
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(_serverTicketPanel(body_), 1);
    row->addWidget(line(body_, true));
    row->addWidget(_localTicketPanel(body_), 1);
  }
  holder_->addWidget(body_);
}

// Squares for the whole order and its splits. "M" stands for index -1 and split i is labelled i +
// 1, so a count of 2 gives M, 1, 2 for the indexes -1, 0, 1, with "+" behind them if allowed. With
// many splits the strip scrolls sideways at its fixed height.
QWidget* OrderConflictReviewPage::_splitSelectorRow(QWidget* parent, std::function<void(int)> onSelect, int selected,
                                                    int count, bool allowAdd, std::function<void()> onAdd) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setFixedHeight(48);
  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("splitSquares"));
  strip->setAttribute(Qt::WA_StyledBackground);
  strip->setStyleSheet(QStringLiteral("#splitSquares { background: #f5f5f5; }"));
  auto* r = new QHBoxLayout(strip);
  r->setContentsMargins(8, 6, 8, 6);
  r->setSpacing(6);
  r->addWidget(new _SplitSquareButton(QStringLiteral("M"), selected == -1, [onSelect] { onSelect(-1); }, strip));
  for (int i = 0; i < count; ++i)
    r->addWidget(new _SplitSquareButton(QString::number(i + 1), selected == i, [onSelect, i] { onSelect(i); }, strip));
  if (allowAdd) r->addWidget(new _SplitSquareButton(QStringLiteral("+"), false, std::move(onAdd), strip));
  r->addStretch();
  scroll->setWidget(strip);
  return scroll;
}

// Shows merged_, so it starts as the session's order and then includes whatever was carried over.
// The selected split is also the target of the next carried line or payment.
QWidget* OrderConflictReviewPage::_serverTicketPanel(QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("serverPanel"));
  ui::setRole(card, "card");
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(_panelTitle(said("recall_conflict_server"), card));
  col->addWidget(line(card, false));
  col->addWidget(_splitSelectorRow(card, [this](int i) { selectMerged(i); }, selMerged_,
                                   _splitCountOf(merged_ ? &*merged_ : nullptr), true, [this] { addSplit(); }));
  // The pane's events are dropped: on this side a ticket can be looked at but not edited by
  // tapping.
  col->addWidget(new TicketPane(env_.page.tickets(), serverViewId_, selMerged_, [](Json) {}, card), 1);
  col->addWidget(line(card, false));
  auto* band = new QWidget(card);
  // The band keeps its height when there are no payments, as does the one in the local panel, so
  // the two tickets stay level.
  band->setFixedHeight(200);
  auto* b = new QVBoxLayout(band);
  b->setContentsMargins(4, 4, 4, 4);
  const Json pays = _paysOfTicket(merged_ ? &*merged_ : nullptr, selMerged_);
  if (!pays.empty()) {
    PaymentRecordsOptions options;
    options.payments = pays;
    options.compact = true;
    options.wording = recallWording(env_.page.tickets().l10n());
    b->addWidget(new PaymentRecordsView(std::move(options), band));
  }
  col->addWidget(band);
  return card;
}

QWidget* OrderConflictReviewPage::_localTicketPanel(QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("localPanel"));
  ui::setRole(card, "card");
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(_panelTitle(said("recall_conflict_local"), card));
  col->addWidget(line(card, false));
  const int count = _splitCountOf(local_ ? &*local_ : nullptr);
  // New splits cannot be added on this side, so an order without splits would have just "M" to
  // choose and gets no strip.
  if (count > 0) col->addWidget(_splitSelectorRow(card, [this](int i) { selectLocal(i); }, selLocal_, count));
  auto onEvent = [self = QPointer<OrderConflictReviewPage>(this)](Json event) {
    if (!self || !event.is_object()) return;
    // An op that is missing or not text becomes "" and is then ignored like any other op but a
    // tap.
    const std::string op = event.value("op", Json("")).is_string() ? event["op"].get<std::string>() : std::string();
    // A double tap comes right after the tap of the same line: carrying on both would
    // add the line and then report it as already there.
    if (op != "tap_detail") return;
    const Json id = event.value("detailId", Json());
    if (!id.is_string()) return;
    // After the tap has been handled: the carry redraws the pane that sent it.
    const std::string lineId = id.get<std::string>();
    QMetaObject::invokeMethod(
        self.data(), [self, lineId] { if (self) self->carryLine(lineId); }, Qt::QueuedConnection);
  };
  col->addWidget(new TicketPane(env_.page.tickets(), localViewId_, selLocal_, onEvent, card), 1);
  col->addWidget(line(card, false));
  auto* band = new QWidget(card);
  band->setFixedHeight(200);
  auto* b = new QVBoxLayout(band);
  b->setContentsMargins(4, 4, 4, 4);
  const Json pays = _paysOfTicket(local_ ? &*local_ : nullptr, selLocal_);
  if (!pays.empty()) {
    PaymentRecordsOptions options;
    options.payments = pays;
    options.compact = true;
    options.wording = recallWording(env_.page.tickets().l10n());
    // The marked payment is remembered per split, so going to another split and back finds it
    // again.
    auto marked = selectedLocalPayment_.find(selLocal_);
    if (marked != selectedLocalPayment_.end()) options.selectedId = marked->second;
    // Copied, so the mark is stored under the split these records were drawn for, whatever is
    // selected when the tap arrives.
    const int idx = selLocal_;
    options.onSelect = [this, idx](const std::string& pid) {
      selectedLocalPayment_[idx] = pid;
      redraw();
    };
    options.showActions = true;
    options.actionsBuilder = [this](const Json& record, QWidget* p) -> QWidget* {
      auto* add = new QPushButton(said("recall_conflict_add_to_server"), p);
      add->setObjectName(QStringLiteral("addToServer"));
      add->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #1976d2; color: #1976d2; border-radius: 6px;"
                                        " padding: 4px; }"));
      // Captures the record by value: the builder gets it by reference, and the click comes long
      // after the builder has returned.
      connect(add, &QPushButton::clicked, this, [this, record] { runDetached(carryPayment(record)); });
      return add;
    };
    b->addWidget(new PaymentRecordsView(std::move(options), band));
  }
  col->addWidget(band);
  return card;
}

void OrderConflictReviewPage::message(const QString& text) const { env_.page.snack(text, std::nullopt, kMessageMs); }

QString OrderConflictReviewPage::said(const char* key) const {
  return env_.page.tickets().l10n().text(QString::fromLatin1(key));
}

// The index is stored as given; redraw brings it into range.
void OrderConflictReviewPage::selectMerged(int idx) {
  selMerged_ = idx;
  redraw();
}

void OrderConflictReviewPage::selectLocal(int idx) {
  selLocal_ = idx;
  redraw();
}

// Looks the line up in the selected local split and adds it to the selected merged one. With
// selLocal_ 1 and selMerged_ -1, a line of the second local split goes to the main ticket. An
// unknown line id is ignored silently.
void OrderConflictReviewPage::carryLine(const std::string& lineId) {
  if (!merged_ || !local_) return;
  const auto found = _detailById(&*local_, lineId, selLocal_);
  if (!found) return;
  if (_addDetailToMerged(*merged_, *found, selMerged_)) {
    _syncEphemerals();
    redraw();
    message(said("recall_conflict_added_item"));
  } else {
    message(said("recall_conflict_item_exists"));
  }
}

QCoro::Task<> OrderConflictReviewPage::carryPayment(Json pay, std::optional<std::string> choice) {
  if (!merged_) co_return;
  // Fixed before the question is asked. The user may select another split while the dialog is
  // open, and the answer must still apply to the ticket the payment was meant for.
  const int target = selMerged_;
  const auto now = [] { return QDateTime::currentMSecsSinceEpoch(); };
  // The first try sets neither flag, so a payment already held by another ticket is reported back
  // and not moved or doubled without asking.
  const _AddPayResult result = _addPayToMerged(*merged_, pay, target, now());
  if (result == _AddPayResult::added) {
    _syncEphemerals();
    redraw();
    message(said("recall_conflict_added_payment"));
    co_return;
  }
  // The question makes sense for this one result; other refusals end here without a message.
  if (result != _AddPayResult::existsInOtherTicket) co_return;
  QPointer<OrderConflictReviewPage> self(this);
  // No co_await inside a conditional: built with GCC 12 it freed the answer twice.
  std::string answer;
  // A caller that already knows the answer passes it in, and no dialog opens.
  if (choice)
    answer = *choice;
  else
    answer = co_await askPaymentConflict(this, env_.page.tickets().l10n());
  // The page can be destroyed or lose its copy while the dialog is open, so both are checked again
  // before merged_ is touched. Cancel and a closed dialog match neither branch below and change
  // nothing.
  if (!self || !merged_) co_return;
  if (answer == "overwrite") {
    // The last flag asks for the overwrite, which takes the payment over to the target ticket.
    if (_addPayToMerged(*merged_, pay, target, now(), false, true) != _AddPayResult::added) co_return;
    _syncEphemerals();
    redraw();
    message(said("recall_conflict_moved_payment"));
  } else if (answer == "add_new") {
    // The first flag asks for a separate new payment, leaving the one in the other ticket in
    // place.
    if (_addPayToMerged(*merged_, pay, target, now(), true) != _AddPayResult::added) co_return;
    _syncEphemerals();
    redraw();
    message(said("recall_conflict_added_new_payment"));
  }
}

void OrderConflictReviewPage::addSplit() {
  if (!merged_) return;
  const std::string build = remembered_ ? remembered_->buildNumber : std::string();
  // The new split becomes the selected one. The helper leaves pricing to this callback, which uses
  // the session's build number, or an empty one without a session.
  selMerged_ = _addSplitToMerged(*merged_, orderId_, [build](Json& ticket, bool isRoot) {
    calcPrices(ticket, isRoot, build);
  });
  _syncEphemerals();
  redraw();
}

QCoro::Task<> OrderConflictReviewPage::_pushMerged() {
  // pushing_ also stops a second push while the first is still waiting for its answer.
  if (!remembered_ || !merged_ || pushing_) co_return;
  QPointer<OrderConflictReviewPage> self(this);
  QPointer<OrderSession> orders = remembered_;
  const std::string id = orderId_;
  const RecallEnv env = env_;
  // Carried lines and payments leave the copy's totals behind: the pushed order is
  // priced as it stands, so its totals and summary match its lines.
  Json order = *merged_;
  calcPrices(order, true, orders->buildNumber);
  // The review settles with this copy: without the mark, whichever save sends it ends
  // the review. The kept copy stays on it, so a conflict met now offers it again.
  order.erase("is_conflict");
  // Set before replaceOrder, because a session change redraws the page and redraw takes the
  // button's state from this flag.
  pushing_ = true;
  push_->setEnabled(false);
  QString failure;
  std::optional<SaveResult> saved;
  try {
    // Inside the try with the upload, so an exception from either is reported as a failed push.
    orders->replaceOrder(id, std::move(order));
    // Expecting the version the review started from: a save another station made while
    // the screen was open is met as a conflict, not overwritten unseen.
    saved = co_await orders->upsertOrderRemoteExpecting(id, baseVersion_);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  pushing_ = false;
  // Two ways to fail meet in one text: an exception leaves `saved` empty with its message in
  // `failure`, while a refused save brings its own message.
  if (saved && !*saved) failure = QString::fromStdString(saved->message());
  if (!failure.isEmpty()) {
    env.page.snack(env.page.tickets()
                       .l10n()
                       .text(QStringLiteral("recall_conflict_push_failed"))
                       .replace(QStringLiteral("{}"), failure));
    // Enables the button again now that pushing_ is false. merged_ is still there, so the user can
    // try once more.
    redraw();
    co_return;
  }
  // Meeting a newer version is not a failure here: the save came back as accepted with the outcome
  // `conflict`. The page closes with its own message for this.
  if (saved && saved->outcome() == SaveOutcome::conflict) {
    env.page.snack(env.page.tickets().l10n().text(QStringLiteral("recall_conflict_changed_elsewhere")));
  } else {
    env.page.snack(env.page.tickets().l10n().text(QStringLiteral("recall_conflict_pushed")));
  }
  close();
}

void OrderConflictReviewPage::back() { close(); }

void OrderConflictReviewPage::close() {
  if (closing_) return;
  // Set first, so that a second close does nothing and removing the views cannot start a redraw.
  closing_ = true;
  if (remembered_) {
    remembered_->removeEphemeralOrder(serverViewId_);
    remembered_->removeEphemeralOrder(localViewId_);
  }
  // Stays the last step: the owner may delete the page in this callback, so no member may be used
  // after it.
  if (onClose_) onClose_();
}

}  // namespace kestrio
