/*
 * Shows a modal tip pad and hands the chosen amount, in integer cents, back to a waiting
 * coroutine. Pad signals all funnel into press(), which runs each key through two pure functions:
 * one computes the new cents, the other the text to show. The running total lives in cents_, and
 * the line edit only mirrors it. The coroutine reads the total after the dialog has closed, and
 * only if OK was pressed.
 */
#include "app/apps/payments/views/card_tip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/payments/views/dialog_run.h"
#include "app/utils/money.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace card_tip {
namespace {

// The same ceiling as the panel's other pads: ten million dollars less a cent.
constexpr std::int64_t kMaxTipCents = 999'999'999;

}  // namespace

// Digits enter from the right: 12 then "5" gives 125, "00" gives 12500, and backspace drops the
// last digit. A key that would pass the ceiling leaves the amount unchanged, and the limit is
// divided down before comparing so the product never exceeds it.
std::int64_t entryAfterKey(std::int64_t cents, const QString& key) {
  if (key == "00") return cents <= kMaxTipCents / 100 ? cents * 100 : cents;
  if (key == QStringLiteral("←")) return cents / 10;
  if (key == "CC") return 0;
  bool ok = false;
  const int digit = key.toInt(&ok);
  // The length check turns away longer strings that still parse as numbers, such as "12" or "-5".
  if (ok && key.size() == 1) return cents <= (kMaxTipCents - digit) / 10 ? cents * 10 + digit : cents;
  return cents;
}

// Blank and zero differ here: backspacing 5 away empties the field so the placeholder returns,
// while typing "0" shows a formatted zero.
QString fieldAfterKey(std::int64_t cents, const QString& key) {
  const std::int64_t next = entryAfterKey(cents, key);
  if (key == "CC" || (key == QStringLiteral("←") && next == 0)) return {};
  return QString::fromStdString(centsToMoneyText(next));
}

}  // namespace card_tip

TipAmountDialog::TipAmountDialog(const QString& transId, QWidget* parent) : QDialog(parent) {
  setModal(true);
  setWindowTitle(QStringLiteral("Add Tip"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 18, 20, 14);
  col->setSpacing(8);
  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(tintedGlyph(QStringLiteral("♥"), 20, ui::paletteOf(parent).primary, devicePixelRatioF()));
  head->addWidget(icon);
  auto* title = new QLabel(QStringLiteral("Add Tip"), this);
  ui::setRole(title, "title");
  head->addWidget(title, 1);
  col->addLayout(head);
  auto* ref = new QLabel(QStringLiteral("Reference #: %1").arg(transId), this);
  ui::setRole(ref, "caption");
  col->addWidget(ref);
  auto* label = new QLabel(QStringLiteral("Tip Amount"), this);
  ui::setRole(label, "fieldlabel");
  col->addWidget(label);
  field_ = new QLineEdit(this);
  // Read-only keeps the keyboard from putting in text that cents_ doesn't know about.
  field_->setReadOnly(true);
  field_->setPlaceholderText(QStringLiteral("$ "));
  field_->setStyleSheet(QStringLiteral("font-size:26px;font-weight:700;"));
  col->addWidget(field_);
  NumberPadOptions options;
  options.showDoubleZero = true;
  options.showOk = true;
  auto* pad = new SimpleNumberPad(options, this);
  pad->setFixedWidth(280);
  col->addWidget(pad);
  connect(pad, &SimpleNumberPad::keyPressed, this, [this](const QString& key) { press(key); });
  connect(pad, &SimpleNumberPad::backspacePressed, this, [this] { press(QStringLiteral("←")); });
  connect(pad, &SimpleNumberPad::clearPressed, this, [this] { press(QStringLiteral("CC")); });
  connect(pad, &SimpleNumberPad::okPressed, this, [this] { press(QStringLiteral("OK")); });
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  ui::setRole(cancel, "text");
  row->addWidget(cancel);
  col->addLayout(row);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TipAmountDialog::press(const QString& key) {
  if (key == "OK") {
    confirmed_ = true;
    accept();
    return;
  }
  // Both calls need the total from before the key, so the text comes first; updating cents_
  // earlier would apply "5" twice, showing 1255 instead of 125.
  const QString text = card_tip::fieldAfterKey(cents_, key);
  cents_ = card_tip::entryAfterKey(cents_, key);
  field_->setText(text.isEmpty() ? QString() : QStringLiteral("$ ") + text);
}

QString TipAmountDialog::fieldText() const { return field_->text(); }

QCoro::Task<std::optional<std::int64_t>> showTipAmountDialog(QWidget* parent, QString transId) {
  // The guarded pointer turns null if the dialog is destroyed during the wait, for instance along
  // with its parent; the result is then empty, as on Cancel.
  QPointer<TipAmountDialog> dialog = new TipAmountDialog(transId, parent);
  co_await openAndWait(dialog, parent);
  std::optional<std::int64_t> out;
  if (dialog && dialog->confirmed()) out = dialog->cents();
  if (dialog) dialog->deleteLater();
  co_return out;
}

}  // namespace kestrio
