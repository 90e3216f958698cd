#include "app/apps/kestrio_online/widgets/cart_pane.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/widgets/ticket_quick_edit.h"
#include "app/router/detached_task.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/utils/json_text.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/dialog_barrier.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

double cartPaneSubTotal(const std::optional<Json>& order) {
  if (!order) return 0;
  return safeFloat(jsonField(jsonField(jsonField(*order, "data"), "order"), "sub_total"));
}

}  // namespace

ScanAndOrderCartPane::ScanAndOrderCartPane(OnlineOrderSession& session, PublicStoreContext& store, Inputs inputs,
                                           ScanAndOrderTicketSummary::Deps summaryDeps, QWidget* parent)
    : QWidget(parent), session_(session), store_(store), inputs_(std::move(inputs)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* header = new QWidget;
  auto* h = new QHBoxLayout(header);
  h->setContentsMargins(12, 8, 8, 8);
  auto* icon = new QLabel(iconGlyph("shopping_bag"));
  auto* title = new QLabel(tr("Cart"));
  ui::setRole(title, "heading");
  phone_ = new QLabel;
  ui::setRole(phone_, "caption");
  clear_ = new QPushButton(iconGlyph("delete"));
  ui::setRole(clear_, "icon");
  clear_->setToolTip(tr("Clear cart"));
  clear_->setFixedSize(36, 36);
  connect(clear_, &QPushButton::clicked, this, [this] { runDetached(confirmClear()); });
  h->addWidget(icon);
  h->addWidget(title);
  h->addStretch();
  h->addWidget(phone_);
  h->addWidget(clear_);
  v->addWidget(header);

  sentNotice_ = new QLabel(iconGlyph("info") + "  " + tr("You have items already sent. Add more below."));
  sentNotice_->setWordWrap(true);
  ui::setRole(sentNotice_, "banner");
  sentNotice_->setContentsMargins(8, 6, 8, 6);
  auto* noticeBox = new QHBoxLayout;
  noticeBox->setContentsMargins(8, 0, 8, 4);
  noticeBox->addWidget(sentNotice_);
  v->addLayout(noticeBox);

  bodyBox_ = new QWidget;
  bodyLayout_ = new QVBoxLayout(bodyBox_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  v->addWidget(bodyBox_, 1);

  tipBox_ = new QWidget;
  tipLayout_ = new QVBoxLayout(tipBox_);
  tipLayout_->setContentsMargins(0, 0, 0, 0);
  v->addWidget(tipBox_);

  auto* divider = new QFrame;
  ui::setRole(divider, "divider");
  divider->setFixedHeight(1);
  v->addWidget(divider);

  ScanAndOrderTicketSummary::Inputs si;
  summary_ = new ScanAndOrderTicketSummary(session_, store_, si, std::move(summaryDeps), this);
  v->addWidget(summary_);
  // The paid order leaves the cart; what was paid stays to be read until the next order.
  connect(summary_, &ScanAndOrderTicketSummary::paymentConfirmed, this, [this](const QString& note, const QStringList& lines) {
    paidNote_ = note;
    paidLines_ = lines;
    bodyDrawn_ = false;
    scheduleRedraw();
  });

  connect(&session_, &BaseOrderSession::ordersChanged, this, [this] { scheduleRedraw(); });
  redraw();
}

QString ScanAndOrderCartPane::phoneLast4(const QString& phone) {
  QString digits = phone;
  digits.remove(QRegularExpression("[^0-9]"));
  return digits.size() < 4 ? QString() : digits.right(4);
}

void ScanAndOrderCartPane::setInputs(Inputs inputs) {
  inputs_ = std::move(inputs);
  redraw();
}

void ScanAndOrderCartPane::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) scheduleRedraw();
}

void ScanAndOrderCartPane::scheduleRedraw() {
  if (redrawPending_) return;
  redrawPending_ = true;
  // A chip of the tip row may be what changed the order.
  QTimer::singleShot(0, this, [this] {
    redrawPending_ = false;
    redraw();
  });
}

int ScanAndOrderCartPane::effectiveTipPct() const {
  if (chosenTipPct_) return *chosenTipPct_;
  return inputs_.tipPresets.empty() ? 0 : inputs_.tipPresets.front();
}

double ScanAndOrderCartPane::computeTipAmount(double subTotal) const {
  const int pct = effectiveTipPct();
  if (pct > 0) return subTotal * pct / 100.0;
  if (pct == -1) return safeFloat(Json(customText_.toStdString()));
  return 0;
}

void ScanAndOrderCartPane::applyTip(double subTotal) {
  runDetached(session_.setOnlineOrderTip(QString::number(computeTipAmount(subTotal), 'f', 2).toStdString()));
}

double ScanAndOrderCartPane::snapshotSubTotal() const {
  if (!inputs_.orderId || inputs_.orderId->empty()) return 0;
  return cartPaneSubTotal(session_.snapshot(*inputs_.orderId, -1));
}

QPushButton* ScanAndOrderCartPane::tipChip(int value) const {
  auto it = chips_.find(value);
  return it == chips_.end() ? nullptr : it->second;
}

void ScanAndOrderCartPane::redraw() {
  const bool hasOrder = inputs_.orderId && !inputs_.orderId->empty();
  const std::optional<Json> order = hasOrder ? session_.snapshot(*inputs_.orderId, -1) : std::nullopt;
  const Json& details = order ? jsonField(jsonField(*order, "data"), "details") : jsonField(Json(), "x");
  const bool hasItems = details.is_array() && !details.empty();
  const bool showTip = !inputs_.tipPresets.empty() && hasItems;
  const double subTotal = cartPaneSubTotal(order);

  clear_->setEnabled(hasItems);
  phone_->setVisible(!inputs_.phoneLast4.isEmpty());
  phone_->setText("**** " + inputs_.phoneLast4);
  sentNotice_->setVisible(hasOrder && session_.submittedItemCount() > 0);
  rebuildBody(hasOrder && order.has_value());

  if (showTip && !autoTipApplied_ && subTotal > 0) {
    autoTipApplied_ = true;
    // After the frame: the write redraws the pane.
    QPointer<ScanAndOrderCartPane> self = this;
    QTimer::singleShot(0, this, [self, subTotal] {
      if (self) self->applyTip(subTotal);
    });
  }
  if (showTip) {
    rebuildTipRow(subTotal);
  } else if (tipRow_) {
    tipRow_->deleteLater();
    tipRow_ = nullptr;
    tipAmount_ = nullptr;
    custom_ = nullptr;
    customCheck_ = nullptr;
    chips_.clear();
  }

  ScanAndOrderTicketSummary::Inputs si;
  si.orderId = hasOrder && order ? inputs_.orderId : std::nullopt;
  si.storeId = inputs_.storeId;
  si.isPlacing = inputs_.isPlacing;
  si.onPlaceOrder = inputs_.onPlaceOrder;
  si.beforeCharge = inputs_.beforeCharge;
  si.beforePay = inputs_.beforePay;
  si.creditPay = inputs_.creditPay;
  si.cashPay = inputs_.cashPay;
  si.payBeforeOrder = inputs_.payBeforeOrder;
  si.returnUrl = inputs_.returnUrl;
  summary_->setInputs(std::move(si));
}

void ScanAndOrderCartPane::rebuildBody(bool hasOrder) {
  const std::optional<std::string> key = hasOrder ? inputs_.orderId : std::nullopt;
  const bool pending = !hasOrder && inputs_.draftPending;
  if (bodyDrawn_ && key == bodyFor_ && pending == bodyPending_) return;
  bodyDrawn_ = true;
  if (hasOrder) {
    paidNote_.clear();
    paidLines_.clear();
  }
  bodyFor_ = key;
  bodyPending_ = pending;
  while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  progress_ = nullptr;
  empty_ = nullptr;
  lines_ = nullptr;
  if (pending) {
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    progress_ = bar;
    bodyLayout_->addWidget(bar, 1, Qt::AlignCenter);
  } else if (hasOrder) {
    lines_ = new ScanAndOrderTicketQuickEdit(session_, store_, *inputs_.orderId, inputs_.onChangeQty,
                                             inputs_.onEditItem);
    bodyLayout_->addWidget(lines_, 1);
  } else if (!paidNote_.isEmpty()) {
    // The paid order: what was paid, then its lines as the kitchen has them.
    auto* paid = new QWidget;
    auto* pv = new QVBoxLayout(paid);
    pv->setContentsMargins(12, 12, 12, 12);
    pv->setSpacing(6);
    empty_ = new QLabel(paidNote_);
    ui::setRole(empty_, "strong");
    empty_->setAlignment(Qt::AlignCenter);
    pv->addWidget(empty_);
    if (!paidLines_.isEmpty()) {
      auto* heading = new QLabel(QStringLiteral("✅ ") + tr("Sent to Kitchen (%1)").arg(paidLines_.size()));
      ui::setRole(heading, "heading");
      pv->addWidget(heading);
      for (const QString& text : paidLines_) {
        auto* line = new QLabel(text);
        line->setObjectName(QStringLiteral("paidLine"));
        line->setWordWrap(true);
        ui::setRole(line, "text");
        pv->addWidget(line);
      }
    }
    pv->addStretch(1);
    bodyLayout_->addWidget(paid, 1);
  } else {
    empty_ = new QLabel(tr("Cart is empty"));
    ui::setRole(empty_, "caption");
    empty_->setAlignment(Qt::AlignCenter);
    bodyLayout_->addWidget(empty_, 1);
  }
}

void ScanAndOrderCartPane::rebuildTipRow(double subTotal) {
  if (tipRow_) tipRow_->deleteLater();
  chips_.clear();
  tipRow_ = new QWidget;
  auto* v = new QVBoxLayout(tipRow_);
  v->setContentsMargins(12, 6, 12, 6);
  v->setSpacing(6);
  auto* line = new QHBoxLayout;
  auto* label = new QLabel(tr("Tip"));
  ui::setRole(label, "strong");
  const double amount = computeTipAmount(subTotal);
  tipAmount_ = new QLabel(amount > 0 ? QString::fromStdString(money(amount)) : QString());
  ui::setRole(tipAmount_, "strong");
  line->addWidget(label);
  line->addStretch();
  line->addWidget(tipAmount_);
  v->addLayout(line);

  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  const auto addChip = [&](const QString& text, int value) {
    auto* chip = new QPushButton(text);
    const bool selected = value == effectiveTipPct();
    ui::setRole(chip, selected ? "filled" : "tonal");
    chip->setCheckable(true);
    chip->setChecked(selected);
    connect(chip, &QPushButton::clicked, this, [this, value] { chooseTip(value); });
    chips->addWidget(chip);
    chips_[value] = chip;
  };
  for (int p : inputs_.tipPresets) addChip(QString("%1%").arg(p), p);
  addChip(tr("Other"), -1);
  addChip(tr("No Tip"), 0);
  chips->addStretch();
  v->addLayout(chips);

  custom_ = nullptr;
  customCheck_ = nullptr;
  if (customTipMode_ || effectiveTipPct() == -1) {
    auto* row = new QHBoxLayout;
    auto* prefix = new QLabel("$ ");
    custom_ = new QLineEdit(customText_);
    custom_->setPlaceholderText("0.00");
    custom_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    customCheck_ = new QPushButton(iconGlyph("check"));
    ui::setRole(customCheck_, "icon");
    customCheck_->setFixedSize(36, 36);
    connect(custom_, &QLineEdit::textEdited, this, [this](const QString& t) { customText_ = t; });
    const auto submit = [this, subTotal] {
      customTipMode_ = false;
      applyTip(subTotal);
    };
    connect(custom_, &QLineEdit::returnPressed, this, submit);
    connect(customCheck_, &QPushButton::clicked, this, submit);
    row->addWidget(prefix);
    row->addWidget(custom_, 1);
    row->addWidget(customCheck_);
    v->addLayout(row);
  }
  tipLayout_->addWidget(tipRow_);
}

void ScanAndOrderCartPane::chooseTip(int value) {
  chosenTipPct_ = value;
  customTipMode_ = value == -1;
  if (value >= 0) applyTip(snapshotSubTotal());
  scheduleRedraw();
}

QCoro::Task<> ScanAndOrderCartPane::confirmClear() {
  QPointer<ScanAndOrderCartPane> self = this;
  QPointer<QDialog> dialog = new QDialog(this);
  dialog->setObjectName("clearCartConfirmation");
  dialog->setWindowTitle(tr("Clear Cart"));
  auto* v = new QVBoxLayout(dialog);
  auto* title = new QLabel(tr("Clear Cart"));
  ui::setRole(title, "heading");
  v->addWidget(title);
  v->addWidget(new QLabel(tr("Remove all items from your cart?")));
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(tr("Cancel"));
  ui::setRole(cancel, "text");
  auto* clear = new QPushButton(tr("Clear"));
  ui::setRole(clear, "filled");
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(clear);
  v->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  connect(clear, &QPushButton::clicked, dialog, &QDialog::accept);
  ui::openDismissible(dialog);
  co_await qCoro(dialog.data(), &QDialog::finished);
  const bool yes = dialog && dialog->result() == QDialog::Accepted;
  if (dialog) dialog->deleteLater();
  if (!self || !yes || !inputs_.onClearTicket) co_return;
  std::function<QCoro::Task<>()> clearTicket = inputs_.onClearTicket;
  co_await clearTicket();
}

}  // namespace kestrio
