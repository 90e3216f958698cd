/*
 * Shows one field filled with the current price and hands back what was typed. The OK button and
 * the Return key both lead to confirm(), which finishes the frame with the text; showPriceDialog
 * awaits that answer. Turning the text into a number is left to the caller.
 */
#include "app/apps/orders/dispatcher/price_dialog.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/utils/money.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

PriceDialog::PriceDialog(QWidget* host, double currentPrice, const l10n::AppLocalizations& texts)
    : OrderDialogFrame(host, 380) {
  setObjectName(QStringLiteral("priceDialog"));
  setTexts(texts);
  auto* layout = new QVBoxLayout(card());
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(12);
  auto* title = new QLabel(texts.text(QStringLiteral("order_dialog_set_price")), card());
  ui::setRole(title, "title");
  layout->addWidget(title);
  auto* caption = new QLabel(texts.text(QStringLiteral("order_dialog_new_price")), card());
  ui::setRole(caption, "fieldlabel");
  layout->addWidget(caption);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("$"), card()));
  field_ = new QLineEdit(QString::fromStdString(fixedText(currentPrice, 2)), card());
  field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field_->setMinimumHeight(40);
  row->addWidget(field_, 1);
  layout->addLayout(row);
  connect(addActions(layout, texts.text(QStringLiteral("dialog_ok"))), &QPushButton::clicked, this,
          &PriceDialog::confirm);
  connect(field_, &QLineEdit::returnPressed, this, &PriceDialog::confirm);
  // The zero timer waits until control is back in the event loop, and field_ as its context drops
  // the call if the field is gone by then. With the text selected, typing replaces the old price.
  QTimer::singleShot(0, field_, [f = field_] {
    f->setFocus();
    f->selectAll();
  });
}

void PriceDialog::confirm() { finish(field_->text().trimmed()); }

QCoro::Task<std::optional<QString>> showPriceDialog(QWidget* host, double currentPrice, l10n::AppLocalizations texts) {
  const std::any answer = co_await OrderDialogFrame::run(new PriceDialog(host, currentPrice, texts));
  // Only a cancel gives an empty answer: a field cleared before OK comes back as an empty string.
  if (!answer.has_value()) co_return std::nullopt;
  // The type must be exactly what confirm() passes to finish(), or the cast throws.
  co_return std::any_cast<QString>(answer);
}

}  // namespace kestrio
