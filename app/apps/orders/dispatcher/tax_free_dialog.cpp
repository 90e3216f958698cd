/*
 * Builds a form of a checkbox, a text field and an on-screen keypad, and hands back both values
 * when it is saved. The keypad edits the field directly and reports each key through a callback,
 * so the dialog keeps no copy of the text and save() reads the widgets only at the end. The
 * coroutine at the bottom runs the dialog and unpacks its type-erased answer, so finish() and the
 * any_cast must name the same result type.
 */
#include "app/apps/orders/dispatcher/tax_free_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/ui_style.h"

namespace kestrio {

EinVirtualKeyboard::EinVirtualKeyboard(QLineEdit* field, std::function<void()> onChanged, QWidget* parent,
                                       const l10n::AppLocalizations& texts)
    : QWidget(parent), field_(field), onChanged_(std::move(onChanged)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto key = [this](const QString& label, const QString& text, bool action) {
    auto* b = new QPushButton(label, this);
    // A click on a key must not pull the keyboard focus out of the text field.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedHeight(44);
    ui::setRole(b, "key-digit");
    const ui::Palette& look = ui::paletteOf(this);
    b->setStyleSheet(action ? QStringLiteral("border-radius: 10px; background: %1; color: %2;")
                                  .arg(ui::css(look.primaryContainer), ui::css(look.onPrimaryContainer))
                            : QStringLiteral("border-radius: 10px;"));
    // The text is captured by value because the connection outlives this constructor's locals.
    connect(b, &QPushButton::clicked, this, [this, text] { press(text); });
    return b;
  };
  // Eleven keys of one width, wrapping six to a row.
  auto* grid = new QGridLayout;
  grid->setSpacing(6);
  const QStringList chars = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-"};
  for (int i = 0; i < chars.size(); ++i) {
    QPushButton* b = key(chars[i], chars[i], false);
    b->setFixedWidth(56);
    // Row by division, column by remainder: "7" at index 6 starts the second row, and "-" at index
    // 10 lands in its fifth column.
    grid->addWidget(b, i / 6, i % 6);
  }
  layout->addLayout(grid);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(6);
  bottom->addWidget(key(QStringLiteral("-"), QStringLiteral("-"), false), 1);
  bottom->addWidget(key(QStringLiteral("<"), QStringLiteral("BK"), true), 1);
  bottom->addWidget(key(texts.text(QStringLiteral("clear")), QStringLiteral("CLR"), true), 1);
  layout->addLayout(bottom);
}

void EinVirtualKeyboard::press(const QString& key) {
  const QString text = field_->text();
  if (key == QLatin1String("BK")) {
    // Drops the last character, so "12-3" becomes "12-"; an empty field stays empty.
    field_->setText(text.isEmpty() ? text : text.left(text.size() - 1));
    field_->setCursorPosition(static_cast<int>(field_->text().size()));
  } else if (key == QLatin1String("CLR")) {
    field_->setText(QString());
    field_->setCursorPosition(0);
  } else {
    // Keys act at the end, wherever the caret was put.
    field_->setText(text + key);
    field_->setCursorPosition(static_cast<int>(field_->text().size()));
  }
  if (!field_->hasFocus()) field_->setFocus();
  // The callback is optional and runs after the field holds its new text, so it can read the
  // result of the key.
  if (onChanged_) onChanged_();
}

TaxFreeDialog::TaxFreeDialog(QWidget* host, bool taxFree, QString ein, const l10n::AppLocalizations& texts)
    : OrderDialogFrame(host, 460) {
  setObjectName(QStringLiteral("taxFreeDialog"));
  setTexts(texts);
  auto* layout = new QVBoxLayout(card());
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(12);
  auto* title = new QLabel(texts.text(QStringLiteral("tax_free")), card());
  ui::setRole(title, "title");
  layout->addWidget(title);
  mark_ = new QCheckBox(texts.text(QStringLiteral("order_dialog_mark_tax_free")), card());
  mark_->setChecked(taxFree);
  layout->addWidget(mark_);
  auto* caption = new QLabel(texts.text(QStringLiteral("order_dialog_ein_optional")), card());
  ui::setRole(caption, "fieldlabel");
  layout->addWidget(caption);
  ein_ = new QLineEdit(ein, card());
  ein_->setMinimumHeight(40);
  layout->addWidget(ein_);
  keypad_ = new EinVirtualKeyboard(
      ein_, [this] { update(); }, card(), texts);
  layout->addWidget(keypad_);
  connect(addActions(layout, texts.text(QStringLiteral("save"))), &QPushButton::clicked, this, &TaxFreeDialog::save);
}

// Only the ends are trimmed: " 12-3 " is handed back as "12-3", and a field of blanks as an empty
// string.
void TaxFreeDialog::save() { finish(TaxFreeDialogResult{mark_->isChecked(), ein_->text().trimmed()}); }

namespace order_ui_dispatcher {

QCoro::Task<std::optional<TaxFreeDialogResult>> _showTaxFreeDialog(QWidget* page, bool taxFree, QString ein,
                                                                   l10n::AppLocalizations texts) {
  const std::any answer = co_await OrderDialogFrame::run(new TaxFreeDialog(page, taxFree, std::move(ein), texts));
  // An empty answer means no result was given, which differs from a saved form with the box
  // unticked and the number left blank.
  if (!answer.has_value()) co_return std::nullopt;
  co_return std::any_cast<TaxFreeDialogResult>(answer);
}

}  // namespace order_ui_dispatcher
}  // namespace kestrio
