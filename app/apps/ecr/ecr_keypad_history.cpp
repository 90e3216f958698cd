// The TRANSACTIONS mode: every register payment of the business day, its details
// dialog, the reprint and the hand-over to TIP, REFUND and VOID.
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/ecr/ecr_keypad.h"
#include "app/apps/ecr/ecr_keypad_parts.h"
#include "app/apps/ecr/ecr_register_dialogs.h"
#include "app/router/detached_task.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/orders/order_session.h"
#include "app/utils/log.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

using namespace ecr_parts;

namespace {

const QString kTag = QStringLiteral("ECR");
// Replaces a row's normal colours once the payment is voided or declined.
const QColor kGrey(0x9E, 0x9E, 0x9E);
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kOrange(0xFF, 0x98, 0x00);

// The action's colour arrives as a 32-bit value and goes through fromRgba, which keeps its alpha
// channel; QColor's plain QRgb constructor would drop it. With dim set, that colour is ignored and
// the badge turns grey.
QLabel* actionBadge(const EcrTransactionInfo& e, bool dim, QWidget* parent) {
  const QColor c = dim ? kGrey : QColor::fromRgba(e.actionColor());
  return colorChip(QString::fromStdString(e.action), Qt::white, c, parent);
}

// _AllTransactionTile
QPushButton* allTransactionTile(const EcrTransactionInfo& e, QWidget* parent) {
  // Voided and declined are separate facts and may both hold. Either one dims the badge, the
  // action, the amount and the tip chip, but only a void strikes the amount through, and each adds
  // a chip of its own.
  const bool declined = e.status == "DECLINED";
  const bool dim = e.voided || declined;
  const ui::Palette& pal = ui::paletteOf(parent);
  auto* row = rowTile(parent, "ecrHistoryRow");
  row->setProperty("transId", QString::fromStdString(e.transId));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 6, 12, 6);
  line->addWidget(dim ? seqBadge(e.dailySeq, QColor(0xE0, 0xE0, 0xE0), QColor(0x61, 0x61, 0x61), row)
                      : seqBadge(e.dailySeq, pal.secondaryContainer, pal.onSecondaryContainer, row));
  auto* texts = new QVBoxLayout;
  auto* first = new QHBoxLayout;
  first->addWidget(actionBadge(e, dim, row));
  auto* amount = new QLabel(QStringLiteral("$") + QString::fromStdString(e.amount), row);
  QString css = QStringLiteral("font-weight:700;font-size:16px;");
  if (dim) css += QStringLiteral("color:#9e9e9e;");
  if (e.voided) css += QStringLiteral("text-decoration:line-through;");
  amount->setStyleSheet(css);
  first->addWidget(amount);
  if (!e.cardType.empty()) first->addWidget(chip(QString::fromStdString(e.cardType), row));
  if (!e.last4.empty()) first->addWidget(new QLabel(QStringLiteral("••") + QString::fromStdString(e.last4), row));
  if (e.tipCents > 0)
    first->addWidget(colorChip(QStringLiteral("+$") + QString::fromStdString(e.tipAmount()), dim ? kGrey : kTipPurple,
                               QColor(0xF3, 0xE5, 0xF5), row));
  if (e.voided) first->addWidget(colorChip(QStringLiteral("VOIDED"), Qt::white, kRed, row));
  if (declined) first->addWidget(colorChip(QStringLiteral("DECLINED"), Qt::white, kOrange, row));
  first->addStretch(1);
  texts->addLayout(first);
  texts->addWidget(caption(QStringLiteral("Ref: ") + QString::fromStdString(e.transId) + QStringLiteral("  •  ") +
                               QString::fromStdString(ecrTimeText(e.time)),
                           row));
  line->addLayout(texts, 1);
  line->addWidget(new QLabel(QStringLiteral("›"), row));
  return row;
}

QWidget* _buildDetailRow(const QString& label, const QString& value, QWidget* parent, bool bold = false) {
  auto* w = new QWidget(parent);
  auto* line = new QHBoxLayout(w);
  line->setContentsMargins(0, 0, 0, 0);
  auto* l = new QLabel(label, w);
  line->addWidget(l);
  line->addStretch(1);
  auto* v = new QLabel(value, w);
  if (bold) v->setStyleSheet(QStringLiteral("font-weight:700;"));
  line->addWidget(v);
  return w;
}

QPushButton* _buildActionButton(const QColor& color, const QString& glyph, const QString& label, QWidget* parent) {
  auto* b = new QPushButton(glyph + QStringLiteral("  ") + label, parent);
  b->setObjectName(QStringLiteral("ecrAction") + label);
  b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:600;border-radius:8px;"
                                  "padding:8px 14px;border:none;}")
                       .arg(ui::css(color)));
  return b;
}

}  // namespace

// Builds the list from the day's orders as they stand at this call. Nothing here updates the rows
// later, so a changed payment needs a rebuild to show.
QWidget* EcrKeypad::_buildTransactionsContent() {
  const auto entries = _getAllEcrTransactions(dayOrders());
  if (entries.empty())
    return emptyState(ecrModeGlyph(EcrMode::transactions), QStringLiteral("No transactions today"),
                      QStringLiteral("ECR transactions will appear here"));
  // Capturing entries by reference works because dividedList runs the callback before it returns.
  // The click handler outlives this method, so it takes its own copy of the entry.
  return dividedList(body_, "ecrHistoryList", entries.size(), [&](std::size_t i, QWidget* inner) -> QWidget* {
    QPushButton* row = allTransactionTile(entries[i], inner);
    connect(row, &QPushButton::clicked, this, [this, e = entries[i]] { _showTransactionActionsDialog(e); });
    return row;
  });
}

// Does not block: open() returns at once, so what the buttons need is copied into their handlers,
// as e is only a reference to the caller's data. Print works from the order id alone, whereas
// Void, Refund and Tip hand the whole entry to the model, which switches mode with the payment
// already picked.
void EcrKeypad::_showTransactionActionsDialog(const EcrTransactionInfo& e) {
  const bool hasProvider = model_->provider().has_value();
  auto* dialog = new EcrRegisterDialog(QString(), QColor(), QStringLiteral("Transaction Details"), this);
  dialog->setObjectName(QStringLiteral("ecrTransactionDetails"));
  // Without this, each dialog opened would stay alive as a child of the keypad until the keypad
  // itself is destroyed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* head = new QWidget(dialog);
  auto* headLine = new QHBoxLayout(head);
  headLine->setContentsMargins(0, 0, 0, 0);
  const ui::Palette& pal = ui::paletteOf(this);
  headLine->addWidget(seqBadge(e.dailySeq, pal.secondaryContainer, pal.onSecondaryContainer, head));
  headLine->addWidget(actionBadge(e, false, head));
  if (e.voided) headLine->addWidget(colorChip(QStringLiteral("VOIDED"), Qt::white, kRed, head));
  if (e.status == "DECLINED") headLine->addWidget(colorChip(QStringLiteral("DECLINED"), Qt::white, kOrange, head));
  headLine->addStretch(1);
  dialog->addWidget(head);
  dialog->addWidget(_buildDetailRow(QStringLiteral("Amount"), QStringLiteral("$") + QString::fromStdString(e.amount),
                                    dialog));
  if (e.tipCents >= 1) {
    dialog->addWidget(
        _buildDetailRow(QStringLiteral("Tip"), QStringLiteral("$") + QString::fromStdString(e.tipAmount()), dialog));
    dialog->addWidget(_buildDetailRow(QStringLiteral("Total"),
                                      QStringLiteral("$") + QString::fromStdString(e.totalAmount()), dialog, true));
  }
  auto* divider = new QFrame(dialog);
  ui::setRole(divider, "divider");
  divider->setFixedHeight(1);
  dialog->addWidget(divider);
  if (!e.cardType.empty())
    dialog->addWidget(_buildDetailRow(QStringLiteral("Card"), QString::fromStdString(e.cardType), dialog));
  if (!e.last4.empty())
    dialog->addWidget(
        _buildDetailRow(QStringLiteral("Account"), QStringLiteral("••••") + QString::fromStdString(e.last4), dialog));
  if (!e.transId.empty())
    dialog->addWidget(_buildDetailRow(QStringLiteral("Ref #"), QString::fromStdString(e.transId), dialog));

  auto* buttons = new QWidget(dialog);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 8, 0, 0);
  // The handlers reach the keypad through a guarded pointer that turns null when the keypad is
  // destroyed, so a late call does nothing instead of touching a dead widget.
  QPointer<EcrKeypad> self(this);
  auto add = [&](const QColor& c, const QString& glyph, const QString& label, std::function<void()> run) {
    QPushButton* b = _buildActionButton(c, glyph, label, buttons);
    connect(b, &QPushButton::clicked, dialog, [dialog, run] {
      // Closes first, so that this dialog is out of the way of whatever run shows. With
      // WA_DeleteOnClose the close only schedules the deletion for the event loop, so dialog and
      // the captured run still exist for the next line.
      dialog->close();
      run();
    });
    row->addWidget(b);
  };
  // Print is the one action offered for each entry, voided and declined ones included. Printing is
  // a coroutine, so it is started detached and the click handler does not wait for the printer.
  add(pal.primary, QStringLiteral("🖶"), QStringLiteral("Print"), [self, id = e.orderId] {
    if (self) runDetached(self->_printTransactionReceipt(id));
  });
  if (e.canVoid()) add(kRed, QStringLiteral("⊗"), QStringLiteral("Void"), [self, e] {
      if (self) self->model_->_voidTransaction(e);
    });
  if (e.canRefund()) add(kOrange, QStringLiteral("↺"), QStringLiteral("Refund"), [self, e] {
      if (self) self->model_->_refundTransaction(e);
    });
  // Needs a provider besides the entry's own consent, matching menuModes(), which offers the
  // adjust mode only with one.
  if (e.canAdjustTip() && hasProvider) add(kTipPurple, QStringLiteral("♥"), QStringLiteral("Tip"), [self, e] {
      if (self) self->model_->_adjustTipTransaction(e);
    });
  row->addStretch(1);
  dialog->addWidget(buttons);
  dialog->addAction(QStringLiteral("Close"), 0);
  dialog->open();
}

// orderId is taken by value because the coroutine suspends while printing and could outlive the
// string behind a reference. After the first co_await the code uses only locals and the guarded
// self, never this or deps_, since the keypad may be gone by then; keep to that when adding steps.
QCoro::Task<> EcrKeypad::_printTransactionReceipt(std::string orderId) {
  QPointer<EcrKeypad> self(this);
  auto say = [self](const QString& text) {
    if (self) self->snack(text);
  };
  if (orderId.empty()) {
    logw(kTag, QStringLiteral("ECR Print: Order ID is empty"));
    say(QStringLiteral("Order ID not found"));
    co_return;
  }
  try {
    // A missing order store and an unknown id take the same path: order stays empty and the user
    // reads "Order not found".
    const std::optional<Json> order = deps_.orders ? deps_.orders->snapshot(orderId) : std::nullopt;
    if (!order) {
      logw(kTag, QStringLiteral("ECR Print: Order not found"), QString::fromStdString(orderId));
      say(QStringLiteral("Order not found"));
      co_return;
    }
    // Thrown to reach the handler at the end, which logs it and shows "Print failed: no receipt
    // printing".
    if (!deps_.receipts) throw std::runtime_error("no receipt printing");
    const ReceiptPrintContext context = deps_.receipts->context();
    logd(kTag, QStringLiteral("ECR Print: Printing receipt for order"), QString::fromStdString(orderId));
    // The merchant's copy goes first, and a failure here ends the run, so the customer's copy is
    // not attempted without it.
    const PrintResult merchant = co_await ReceiptPrintService::printMerchantCopy(context, *order);
    if (!merchant.ok()) {
      logw(kTag, QStringLiteral("ECR Print: No receipt data to print"));
      say(QStringLiteral("No receipt data to print (check printer config)"));
      co_return;
    }
    // The customer's copy can fail on its own (the paper ran out between the two).
    const PrintResult customer = co_await ReceiptPrintService::printCustomerCopy(context, *order);
    // Reported apart from the failure above, because the merchant's copy is already out and a
    // plain failure text would suggest that both are missing.
    if (!customer.ok()) {
      say(QStringLiteral("Merchant copy printed; customer copy: Print failed: ") +
          QString::fromStdString(customer.message()));
      co_return;
    }
    logi(kTag, QStringLiteral("ECR Print: Receipt sent successfully"));
    say(QStringLiteral("Merchant & customer copy sent to printer"));
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("ECR Print failed"), QString::fromUtf8(e.what()));
    say(QStringLiteral("Print failed: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace kestrio
