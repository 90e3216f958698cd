/*
 * Draws a guest's cart with two widgets that are rebuilt from scratch when the order session
 * reports a change: a pane with header, body and summary, and the summary itself with its amounts
 * and action button. Both take a snapshot of the draft, derive counts or amounts from it through
 * the rules functions, and choose what to show from these and the flags in their inputs. The
 * inputs are set at construction and not changed afterwards, so a rebuild picks up new order data
 * but keeps the same flags and callbacks. Clearing first goes through a confirmation dialog that a
 * coroutine awaits.
 */
#include "app/apps/kiosk/widgets/self_service_cart_pane.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <any>

#include "app/apps/kiosk/widgets/self_service_quick_edit.h"
#include "app/apps/kiosk/widgets/self_service_text.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/platform/haptic_feedback.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/utils/money.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace ss = self_service;

namespace {

// Plain text is forced because a QLabel otherwise detects markup by itself and would render a text
// that looks like HTML as rich text.
QLabel* selfServiceCartLabel(const QString& text, int px, bool bold = false) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  selfServiceTextStyle(label, px, bold ? 700 : 400);
  return label;
}

// A symbol in one colour of the palette.
QLabel* selfServiceCartSymbol(const QString& glyph, int px, const QColor& colour) {
  auto* label = new QLabel;
  label->setPixmap(tintedGlyph(glyph, px, colour, 2.0));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Folds the cases "no session", "no id" and "empty id" into nullopt, so both rebuilds can pass the
// result straight to the rules functions without checking the session first.
std::optional<Json> selfServiceCartDraft(OrderSession* orders, const std::optional<std::string>& id) {
  if (!orders || !id || id->empty()) return std::nullopt;
  return orders->snapshot(*id);
}

}  // namespace

// The variant is kept as a reference, so it must outlive this widget; the inputs and texts are
// held by value.
SelfServiceTicketSummary::SelfServiceTicketSummary(OrderSession* orders, SelfServiceCartInputs inputs,
                                                   const ss::SelfServiceVariant& variant, QWidget* parent,
                                                   l10n::AppLocalizations texts)
    : QWidget(parent), orders_(orders), in_(std::move(inputs)), variant_(variant), texts_(texts),
      root_(new QVBoxLayout(this)) {
  root_->setContentsMargins(0, 0, 0, 0);
  // The rebuild waits for the next turn of the event loop, so the code that emitted the signal,
  // possibly a click handler inside this very body, finishes before its widgets are replaced.
  // Passing this as the timer's context drops the call if the widget is destroyed first.
  if (orders_)
    connect(orders_, &BaseOrderSession::ordersChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); });
  rebuild();
}

// Looks the label up by the object name that rebuild() gives it, inside the current body, so a row
// that was left out, such as a zero discount, yields an empty string. The key "total" works too,
// although that row is built separately.
QString SelfServiceTicketSummary::rowValue(const QString& key) const {
  if (!body_) return {};
  auto* value = body_->findChild<QLabel*>(QStringLiteral("summaryValue:") + key);
  return value ? value->text() : QString();
}

void SelfServiceTicketSummary::rebuild() {
  // The old body is deleted later, as it may still be handling an event. Both pointers are cleared
  // at once so that actionButton() and rowValue() do not reach into widgets that are waiting for
  // deletion.
  if (body_) body_->deleteLater();
  body_ = nullptr;
  action_ = nullptr;
  // Without a draft the summary takes no room.
  if (!in_.orderId || in_.orderId->empty()) {
    setFixedHeight(0);
    return;
  }
  // Undoes the fixed height of 0 from a rebuild without a draft: setFixedHeight sets both the
  // minimum and the maximum, so both have to be released.
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  const auto order = selfServiceCartDraft(orders_, in_.orderId);
  const ss::SummaryValues values = ss::summaryValues(order);
  const ss::CartCounts counts = ss::cartCounts(order);
  const ss::SelfServiceSizes& sz = variant_.sizes;
  const ui::Palette& pal = ui::paletteOf(this);

  body_ = new QWidget(this);
  auto* v = new QVBoxLayout(body_);
  v->setContentsMargins(16, 8, 16, 16);
  v->setSpacing(6);
  auto* grid = new QGridLayout;
  grid->setColumnStretch(0, 1);
  int row = 0;
  // Adds one line to the grid. The row counter is captured by reference and advances per added
  // row, so skipped optional rows leave no gap.
  const auto addRow = [&](const QString& key, const std::string& value, std::optional<QColor> colour) {
    auto* l = selfServiceCartLabel(texts_.text(key), sz.rowPt);
    // The caption gives up its width first: with an ignored size hint, a long translation cannot
    // push the amount out of the column.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* r = selfServiceCartLabel(QString::fromStdString(value), sz.rowPt);
    r->setObjectName(QStringLiteral("summaryValue:") + key);
    r->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (colour) {
      selfServiceTextStyle(l, sz.rowPt, 400, *colour);
      selfServiceTextStyle(r, sz.rowPt, 400, *colour);
    }
    grid->addWidget(l, row, 0);
    grid->addWidget(r, row, 1);
    ++row;
  };
  addRow(QStringLiteral("subtotal"), money(values.subtotal), std::nullopt);
  // The discount comes as a positive number and gets its minus sign here; at zero the row is left
  // out. A palette without a valid tertiary colour falls back to the secondary one.
  if (values.discount > 0)
    addRow(QStringLiteral("discount"), "-" + money(values.discount),
           pal.tertiary.isValid() ? pal.tertiary : pal.secondary);
  addRow(QStringLiteral("tax_label"), money(values.tax), std::nullopt);
  if (values.tip > 0) addRow(QStringLiteral("tip"), money(values.tip), pal.primary);
  v->addLayout(grid);
  auto* line = new QFrame;
  ui::setRole(line, "divider");
  line->setFixedHeight(1);
  v->addWidget(line);
  auto* totalRow = new QHBoxLayout;
  totalRow->addWidget(selfServiceCartLabel(texts_.text(QStringLiteral("total")), sz.titlePt, true), 1);
  auto* total = selfServiceCartLabel(QString::fromStdString(money(values.total)), sz.titlePt + 4, true);
  total->setObjectName(QStringLiteral("summaryValue:total"));
  // Restyles the label made two lines above, raising its weight from 700 to 800 and adding the
  // colour.
  selfServiceTextStyle(total, sz.titlePt + 4, 800, pal.primary);
  totalRow->addWidget(total);
  v->addLayout(totalRow);

  // Shared by all variants of the action button, so they carry one object name and one look.
  // Enabling and the click handler are left to the caller.
  const auto bigButton = [&](const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(QStringLiteral("summaryAction"));
    ui::setRole(b, "filled");
    b->setMinimumHeight(sz.payButtonHeight);
    b->setStyleSheet(QStringLiteral("border-radius: 16px; font-size: %1px; font-weight: 700;").arg(sz.rowPt + 2));
    return b;
  };
  // The button charges what the sale will charge: the rest still due.
  const QString amount = QString::fromStdString(money(values.due));
  const QString paidText = QStringLiteral("✓  ") + texts_.text(QStringLiteral("order_paid"));
  // On the kiosk an empty cart gets no button, so action_ stays null. With items there is a
  // disabled "paid" button once the sale is paid, otherwise a pay button.
  if (variant_.app == ss::SelfServiceApp::kiosk) {
    if (counts.items > 0 && values.paid) {
      action_ = bigButton(paidText);
      action_->setEnabled(false);
    } else if (counts.items > 0) {
      action_ = bigButton(in_.paying ? QStringLiteral("⏳  ") + texts_.text(QStringLiteral("processing"))
                                     : QStringLiteral("💳  ") + texts_.card_pay_amount(amount));
      // Both flags block the tap, but only paying changes the caption: while staff are needed, the
      // button still shows the amount, greyed out.
      action_->setEnabled(!in_.paying && !in_.staffNeeded);
      connect(action_, &QPushButton::clicked, this, [this] {
        if (in_.onPay) in_.onPay();
      });
    }
  } else {
    // Tableside, one button either places the order or takes payment, and tableSideButton()
    // decides which and whether it is enabled. Staff being needed is passed as if a payment were
    // running, while the caption below looks at paying alone.
    const ss::TableSideButton rule =
        ss::tableSideButton(counts, in_.creditPay, in_.placing, in_.paying || in_.staffNeeded);
    if (rule.action == ss::TableSideAction::pay && values.paid) {
      action_ = bigButton(paidText);
    } else if (rule.action == ss::TableSideAction::pay) {
      action_ = bigButton(in_.paying ? QStringLiteral("⏳  ") + texts_.text(QStringLiteral("processing"))
                                     : QStringLiteral("💳  ") + texts_.pay_amount(amount));
      connect(action_, &QPushButton::clicked, this, [this] {
        if (in_.onPay) in_.onPay();
      });
    } else {
      action_ = bigButton(in_.placing ? QStringLiteral("⏳  ") + texts_.text(QStringLiteral("sending"))
                                      : QStringLiteral("🍴  ") + texts_.text(QStringLiteral("place_order")));
      connect(action_, &QPushButton::clicked, this, [this] {
        haptic_feedback::mediumImpact();
        if (in_.onPlaceOrder) in_.onPlaceOrder();
      });
    }
    // Applied after the three branches, so the rule's answer covers each of them. A paid sale
    // overrides it: even if the rule would allow paying, the button stays off.
    action_->setEnabled(rule.enabled && !(rule.action == ss::TableSideAction::pay && values.paid));
  }
  if (action_) v->addWidget(action_);
  root_->addWidget(body_);
}

// As in the summary, the variant is kept by reference and must outlive the pane.
SelfServiceCartPane::SelfServiceCartPane(OrderSession* orders, StoreContext* store, SelfServiceCartInputs inputs,
                                         const ss::SelfServiceVariant& variant, QWidget* parent)
    : QWidget(parent), orders_(orders), store_(store), in_(std::move(inputs)), variant_(variant),
      root_(new QVBoxLayout(this)) {
  root_->setContentsMargins(0, 0, 0, 0);
  // Deferred for the same reason as in the summary: the signal may come from a widget in the
  // content that is about to be replaced.
  if (orders_)
    connect(orders_, &BaseOrderSession::ordersChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); });
  rebuild();
}

// Replaces the whole content, including a new summary, so pointers obtained earlier from body(),
// summary() or the button getters must not be kept across a rebuild.
void SelfServiceCartPane::rebuild() {
  if (content_) content_->deleteLater();
  // Read on each rebuild, so a changed store locale shows from the next rebuild on. Without a
  // store the texts are English.
  const l10n::AppLocalizations texts = l10n::localizationsForCode(store_ ? store_->locale() : QStringLiteral("en"));
  const ss::SelfServiceSizes& sz = variant_.sizes;
  const ui::Palette& pal = ui::paletteOf(this);
  const bool kiosk = variant_.app == ss::SelfServiceApp::kiosk;
  const auto order = selfServiceCartDraft(orders_, in_.orderId);
  // Tests the id alone, not the snapshot: a draft whose snapshot has no items still counts as a
  // draft and ends in the empty state, not the busy one.
  const bool hasDraft = in_.orderId && !in_.orderId->empty();
  const ss::CartCounts counts = ss::cartCounts(order);

  // Parented at once: the views read their palette from their ancestors.
  content_ = new QWidget(this);
  auto* v = new QVBoxLayout(content_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* header = new QWidget;
  auto* h = new QHBoxLayout(header);
  h->setContentsMargins(12, 10, 12, 10);
  h->setSpacing(8);
  // Reset first, because the previous button belongs to the content being deleted; on tableside it
  // stays null.
  close_ = nullptr;
  if (kiosk) {
    close_ = new QPushButton(QStringLiteral("✕"));
    close_->setObjectName(QStringLiteral("cartClose"));
    close_->setToolTip(texts.text(QStringLiteral("close")));
    ui::setRole(close_, "text");
    close_->setFixedSize(sz.headerIcon + 16, sz.headerIcon + 16);
    close_->setStyleSheet(QStringLiteral("font-size: %1px;").arg(sz.headerIcon - 4));
    connect(close_, &QPushButton::clicked, this, [this] {
      if (in_.onClose) in_.onClose();
    });
    h->addWidget(close_);
  }
  h->addWidget(selfServiceCartSymbol(QStringLiteral("🛒"), sz.headerIcon - 4, pal.primary));
  auto* title = selfServiceCartLabel(texts.text(QStringLiteral("my_order")), sz.titlePt, true);
  // The title takes the leftover width and shrinks down to 60 pixels before the pill and the
  // buttons have to.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  title->setMinimumWidth(60);
  h->addWidget(title, 1);
  pill_ = selfServiceCartLabel(QString::number(counts.items), sz.rowPt, true);
  pill_->setObjectName(QStringLiteral("cartPill"));
  pill_->setFixedHeight(26);
  pill_->setAlignment(Qt::AlignCenter);
  // The radius of 13 is half the fixed height of 26, which gives fully round ends. The first arg
  // call fills %1 and %2 together, the second fills %3.
  pill_->setStyleSheet(QStringLiteral("#cartPill { background: %1; color: %2; border-radius: 13px; padding: 0 10px; "
                                      "font-size: %3px; font-weight: 700; }")
                           .arg(ui::css(pal.primary), ui::css(pal.onPrimary))
                           .arg(sz.rowPt));
  // At zero the pill is hidden, not left out, so pill_ stays valid and pillText() returns an empty
  // string through its isHidden() check.
  pill_->setVisible(counts.items > 0);
  h->addWidget(pill_);
  clear_ = nullptr;
  // Depends on pending lines, not on all items: a cart whose lines are all sent shows a count but
  // no clear button.
  if (counts.pending > 0) {
    clear_ = new QPushButton(QStringLiteral("🗑"));
    clear_->setObjectName(QStringLiteral("cartClear"));
    clear_->setToolTip(texts.text(QStringLiteral("clear_pending")));
    ui::setRole(clear_, "dangertext");
    clear_->setFixedSize(sz.headerIcon + 16, sz.headerIcon + 16);
    // The tinted icon stands in for the glyph set as text above, so the text is emptied below to
    // avoid drawing both.
    clear_->setIcon(QIcon(tintedGlyph(QStringLiteral("🗑"), sz.headerIcon - 6, pal.error, 2.0)));
    clear_->setIconSize(QSize(sz.headerIcon, sz.headerIcon));
    clear_->setText(QString());
    // A click slot cannot await, so the coroutine is started detached and outlives this call.
    connect(clear_, &QPushButton::clicked, this, [this] { runDetached(clearFlow()); });
    h->addWidget(clear_);
  }
  v->addWidget(header);
  auto* rule = new QFrame;
  ui::setRole(rule, "divider");
  rule->setFixedHeight(1);
  v->addWidget(rule);

  // Three states, tested in this order. With creatingDraft set and no id, the busy bar shows; with
  // an id and 2 items, the editable lines; with an id and 0 items, the empty state, even if
  // creatingDraft is still set.
  if (in_.creatingDraft && !hasDraft) {
    auto* busy = new QProgressBar;
    busy->setObjectName(QStringLiteral("cartBusy"));
    // A range of 0 to 0 puts the bar in its indeterminate, moving state.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(120);
    auto* holder = new QWidget;
    auto* hl = new QVBoxLayout(holder);
    hl->addStretch(1);
    hl->addWidget(busy, 0, Qt::AlignCenter);
    hl->addStretch(1);
    body_ = holder;
  } else if (hasDraft && counts.items > 0) {
    body_ = new SelfServiceQuickEdit(orders_, store_, *in_.orderId, in_.onChangeQty, in_.onOpenEditor, variant_,
                                     content_);
    body_->setContentsMargins(8, 8, 8, 8);
  } else {
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("cartEmpty"));
    auto* el = new QVBoxLayout(empty);
    el->addStretch(1);
    auto* symbol = selfServiceCartSymbol(QStringLiteral("🛒"), sz.emptyIcon, ui::withAlpha(pal.onSurfaceVariant, 0.4));
    el->addWidget(symbol);
    auto* a = selfServiceCartLabel(texts.text(QStringLiteral("cart_empty")), sz.titlePt, true);
    a->setAlignment(Qt::AlignCenter);
    el->addWidget(a);
    auto* b = selfServiceCartLabel(texts.text(QStringLiteral("tap_to_add")), sz.rowPt);
    b->setAlignment(Qt::AlignCenter);
    selfServiceTextStyle(b, sz.rowPt, 400, pal.onSurfaceVariant);
    el->addWidget(b);
    el->addStretch(1);
    body_ = empty;
  }
  // The body alone gets a stretch factor, which keeps the summary at the bottom whatever the
  // number of lines.
  v->addWidget(body_, 1);
  auto* rule2 = new QFrame;
  ui::setRole(rule2, "divider");
  rule2->setFixedHeight(1);
  v->addWidget(rule2);
  // The summary gets its own copy of the inputs and listens to the session itself, so it can also
  // refresh between rebuilds of the pane.
  summary_ = new SelfServiceTicketSummary(orders_, in_, variant_, content_, texts);
  v->addWidget(summary_);
  root_->addWidget(content_);
}

// The pane may be destroyed while the dialog is open, so a QPointer is taken before the wait and
// this is not used after it.
QCoro::Task<> SelfServiceCartPane::clearFlow() {
  QPointer<SelfServiceCartPane> self(this);
  const l10n::AppLocalizations texts = l10n::localizationsForCode(store_ ? store_->locale() : QStringLiteral("en"));
  auto* frame = new OrderDialogFrame(this, 420);
  frame->setObjectName(QStringLiteral("clearPendingDialog"));
  auto* layout = new QVBoxLayout(frame->card());
  layout->setSpacing(12);
  layout->addWidget(selfServiceCartLabel(texts.text(QStringLiteral("clear_pending_q")), 18, true));
  auto* message = selfServiceCartLabel(texts.text(QStringLiteral("clear_pending_msg")), 14);
  message->setWordWrap(true);
  layout->addWidget(message);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* cancel = new QPushButton(texts.text(QStringLiteral("dialog_cancel")));
  cancel->setObjectName(QStringLiteral("clearCancel"));
  ui::setRole(cancel, "text");
  auto* clear = new QPushButton(texts.text(QStringLiteral("clear_label")));
  clear->setObjectName(QStringLiteral("clearConfirm"));
  ui::setRole(clear, "dangerfilled");
  // The two buttons end the dialog with false or true; the frame as context ties the connections
  // to its lifetime.
  QObject::connect(cancel, &QPushButton::clicked, frame, [frame] { frame->finish(false); });
  QObject::connect(clear, &QPushButton::clicked, frame, [frame] { frame->finish(true); });
  row->addWidget(cancel);
  row->addWidget(clear);
  layout->addLayout(row);
  const std::any answer = co_await OrderDialogFrame::run(frame);
  // The pointer form of any_cast gives null instead of throwing when the answer is empty or not a
  // bool, so a dialog closed without a choice counts as "no".
  const bool* yes = std::any_cast<bool>(&answer);
  // The order matters: self must be tested before its inputs are read, and the callback may be
  // unset.
  if (!yes || !*yes || !self || !self->in_.onClearTicket) co_return;
  co_await self->in_.onClearTicket();
}

}  // namespace kestrio
