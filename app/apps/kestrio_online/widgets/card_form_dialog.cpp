#include "app/apps/kestrio_online/widgets/card_form_dialog.h"

#include <QIcon>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/widgets/gallery_dialog.h"
#include "app/apps/online_order/card_entry.h"
#include "app/apps/online_order/widgets/card_entry_field.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/icon_glyphs.h"

namespace kestrio {

namespace {

// A labelled field with its message line below it.
QWidget* cardFormField(const QString& label, QLineEdit* edit, QLabel* message, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  auto* caption = new QLabel(label, box);
  ui::setRole(caption, "fieldlabel");
  col->addWidget(caption);
  col->addWidget(edit);
  ui::setRole(message, "error");
  message->setVisible(false);
  col->addWidget(message);
  return box;
}

void cardFormShow(QLabel* label, const std::optional<QString>& message) {
  label->setText(message.value_or(QString()));
  label->setVisible(message.has_value());
}

}  // namespace

MagensaCardFormDialog::MagensaCardFormDialog(double amount, QWidget* parent)
    : QDialog(parent),
      number_(new QLineEdit(this)),
      expiry_(new QLineEdit(this)),
      cvv_(new QLineEdit(this)),
      name_(new QLineEdit(this)),
      numberMsg_(new QLabel(this)),
      expiryMsg_(new QLabel(this)),
      cvvMsg_(new QLabel(this)),
      nameMsg_(new QLabel(this)),
      pay_(new QPushButton(this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
  setObjectName("MagensaCardFormDialog");
  setWindowTitle(tr("Secure Payment"));
  auto* root = new QVBoxLayout(this);
  auto* title = new QLabel(iconGlyph("lock") + "  " + tr("Secure Payment"), this);
  ui::setRole(title, "heading");
  root->addWidget(title);

  auto* form = new QWidget(this);
  form->setFixedWidth(360);
  auto* grid = new QGridLayout(form);
  grid->setContentsMargins(0, 0, 0, 0);

  number_->setPlaceholderText("1234 5678 9012 3456");
  const ui::Palette& pal = ui::paletteOf(parent);
  const auto fieldIcon = [&](const char* name) {
    return QIcon(tintedGlyph(iconGlyph(name), 16, pal.onSurfaceVariant));
  };
  number_->addAction(fieldIcon("credit_card"), QLineEdit::LeadingPosition);
  number_->setInputMethodHints(Qt::ImhDigitsOnly);
  installCardFieldChain(number_, {std::make_shared<CardNumberFormatter>(), 19});
  grid->addWidget(cardFormField(tr("Card Number"), number_, numberMsg_, form), 0, 0, 1, 2);

  expiry_->setPlaceholderText("MM/YY");
  expiry_->setInputMethodHints(Qt::ImhDigitsOnly);
  installCardFieldChain(expiry_, {std::make_shared<ExpirationFormatter>(), 5});
  grid->addWidget(cardFormField(tr("Expiry"), expiry_, expiryMsg_, form), 1, 0);

  cvv_->setPlaceholderText("123");
  cvv_->setInputMethodHints(Qt::ImhDigitsOnly);
  cvv_->setEchoMode(QLineEdit::Password);
  installCardFieldChain(cvv_, {nullptr, 4});
  grid->addWidget(cardFormField(tr("CVV"), cvv_, cvvMsg_, form), 1, 1);

  name_->addAction(fieldIcon("person"), QLineEdit::LeadingPosition);
  grid->addWidget(cardFormField(tr("Cardholder Name"), name_, nameMsg_, form), 2, 0, 1, 2);
  root->addWidget(form);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  ui::setRole(cancel_, "text");
  actions->addWidget(cancel_);
  pay_->setText(iconGlyph("lock") + " " + tr("Pay $%1").arg(amount, 0, 'f', 2));
  ui::setRole(pay_, "filled");
  pay_->setDefault(true);
  actions->addWidget(pay_);
  root->addLayout(actions);

  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(pay_, &QPushButton::clicked, this, &MagensaCardFormDialog::submit);
  connect(this, &QDialog::finished, this, [this] {
    if (!ended_) {
      ended_ = true;
      emit ended();
    }
  });
}

MagensaCardFormDialog::~MagensaCardFormDialog() {
  if (!ended_) {
    ended_ = true;
    emit ended();
  }
}

QString MagensaCardFormDialog::messageOf(const QLineEdit* field) const {
  const QLabel* label = field == number_   ? numberMsg_
                        : field == expiry_ ? expiryMsg_
                        : field == cvv_    ? cvvMsg_
                        : field == name_   ? nameMsg_
                                           : nullptr;
  return label && label->isVisibleTo(this) ? label->text() : QString();
}

void MagensaCardFormDialog::submit() {
  const auto numberMessage = cardNumberCheck(number_->text());
  const auto expiryMessage = expiryCheck(expiry_->text(), tr("Invalid month"));
  const auto cvvMessage =
      cvv_->text().trimmed().size() < 3 ? std::optional<QString>(tr("Required")) : std::nullopt;
  const auto nameMessage = requiredCheck(name_->text());
  cardFormShow(numberMsg_, numberMessage);
  cardFormShow(expiryMsg_, expiryMessage);
  cardFormShow(cvvMsg_, cvvMessage);
  cardFormShow(nameMsg_, nameMessage);
  if (numberMessage || expiryMessage || cvvMessage || nameMessage) return;
  QString number = number_->text();
  number.remove(' ');
  QString expiration = expiry_->text();
  expiration.remove('/');
  result_ = CardFormResult{{"card_number", number},
                           {"expiration", expiration},
                           {"cvv", cvv_->text().trimmed()},
                           {"card_holder_name", name_->text().trimmed()}};
  accept();
}

QCoro::Task<std::optional<CardFormResult>> MagensaCardFormDialog::show(QWidget* context, double amount) {
  if (!context) co_return std::nullopt;
  QWidget* window = context->window();
  auto* dialog = new MagensaCardFormDialog(amount, window);
  ui::applyStyle(dialog, ui::paletteOf(context));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // The result is taken before the dialog deletes itself.
  auto result = std::make_shared<std::optional<CardFormResult>>();
  GuestDialogEnd end;
  QObject::connect(dialog, &QDialog::accepted, &end, [dialog, result] { *result = dialog->result(); });
  QObject::connect(dialog, &MagensaCardFormDialog::ended, &end, &GuestDialogEnd::fire);
  dialog->open();
  if (!end.fired) co_await qCoro(&end, &GuestDialogEnd::done);
  co_return *result;
}

}  // namespace kestrio
